// Holders of one heap object or block for the length of a scope, so that it is released on every
// path, exceptions included.
#pragma once

#include <cstdlib>
#include <type_traits>

// Keeps a pointer without owning it: the destructor does nothing.
template <class P> class KObjectOwner {
    static_assert(std::is_pointer_v<P>, "a holder keeps a pointer");

public:
    explicit KObjectOwner(P object = nullptr) noexcept : object(object) {}

    P Get() const noexcept { return object; }
    P operator->() const noexcept { return object; }
    std::remove_pointer_t<P> &operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

protected:
    P object;
};

// Owns the pointee: the destructor deletes it when the pointer is not null.
template <class P> class KObjectPtrOwner : public KObjectOwner<P> {
public:
    explicit KObjectPtrOwner(P object = nullptr) noexcept : KObjectOwner<P>(object) {}
    KObjectPtrOwner(const KObjectPtrOwner &) = delete;
    KObjectPtrOwner &operator=(const KObjectPtrOwner &) = delete;
    ~KObjectPtrOwner() { delete this->object; }

    // Deletes the object held and holds the new one.
    void Reset(P replacement = nullptr) {
        if (replacement == this->object) return;
        P old = this->object;
        this->object = replacement;
        delete old;
    }

    // Gives the object up without deleting it.
    P Release() noexcept {
        P object = this->object;
        this->object = nullptr;
        return object;
    }
};

// Owns a block of the general allocator (malloc/realloc); the destructor frees it.
class KMemOwner {
public:
    explicit KMemOwner(void *block = nullptr) noexcept : block(block) {}
    KMemOwner(const KMemOwner &) = delete;
    KMemOwner &operator=(const KMemOwner &) = delete;
    ~KMemOwner() { std::free(block); }

    void *Get() const noexcept { return block; }
    void *Release() noexcept {
        void *held = block;
        block = nullptr;
        return held;
    }

private:
    void *block;
};
