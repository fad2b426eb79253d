/*
 * Converts the footer between host numbers and the image's last bytes, word by word.
 */
#include "vm/ImageFormat.h"

KImageFooter KImageFooter::Read(const uint8_t *image, uint32_t imageSize) {
    KImageFooter footer;
    // The subtraction is unsigned and would wrap for an image shorter than the footer.
    const uint8_t *start = image + (imageSize - kFooterSize);
    for (uint32_t i = 0; i < kFooterWordCount; ++i) footer.Words[i] = ReadU32(start + 4 * i);
    return footer;
}

void KImageFooter::Write(uint8_t *image, uint32_t imageSize) const {
    uint8_t *start = image + (imageSize - kFooterSize);
    // In a 100-byte image word 18 fills bytes 96 to 99.
    for (uint32_t i = 0; i < kFooterWordCount; ++i) WriteU32(start + 4 * i, Words[i]);
}
