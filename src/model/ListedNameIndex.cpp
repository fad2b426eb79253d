/*
 * Links list positions into hash buckets, highest position first, so that a lookup steps down one
 * bucket's chain; First and Next see only the entries Follow has added so far.
 */
#include "model/ListedNameIndex.h"

void KListedNameChains::Restart() noexcept {
    hashes.clear();
    previous.clear();
    heads.clear();
    first = nullptr;
    indexed = 0;
}

void KListedNameChains::Add(uint32_t hash) {
    const size_t position = hashes.size();
    hashes.push_back(hash);
    previous.push_back(-1);
    // Keeps two buckets or more per position: the first entry makes 64, and position 32 (33
    // entries, 66 wanted) doubles them to 128.
    if (position * 2 >= heads.size()) {
        Rechain();  // links the new position too
        return;
    }
    int &head = heads[hash & (heads.size() - 1)];
    previous[position] = head;
    head = int(position);
}

// A table of at least twice as many buckets as positions, every position linked anew.
void KListedNameChains::Rechain() {
    size_t buckets = heads.empty() ? 64 : heads.size();
    while (buckets < hashes.size() * 2) buckets *= 2;
    heads.assign(buckets, -1);
    // Going upward leaves the highest position as each bucket's head, the order First and Next
    // rely on.
    for (size_t position = 0; position < hashes.size(); ++position) {
        int &head = heads[hashes[position] & (buckets - 1)];
        previous[position] = head;
        head = int(position);
    }
}

int KListedNameChains::First(uint32_t hash, int start) const noexcept {
    // With nothing indexed this gives -1, so the next line returns before any array is read.
    if (start >= indexed) start = indexed - 1;
    if (start < 0 || heads.empty()) return -1;
    if (start + 1 < indexed && hashes[size_t(start) + 1] == hash) return Next(start + 1, hash);
    int position = heads[hash & (heads.size() - 1)];
    while (position > start) position = previous[size_t(position)];
    // Different hashes can share a bucket, so the full hash decides.
    return position >= 0 && hashes[size_t(position)] != hash ? Next(position, hash) : position;
}

int KListedNameChains::Next(int position, uint32_t hash) const noexcept {
    do position = previous[size_t(position)];
    while (position >= 0 && hashes[size_t(position)] != hash);
    return position;
}
