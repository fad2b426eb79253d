/*
 * Turns the image's cage offset into a host pointer, or null while no image is loaded.
 */
#include "vm/AssemblyFile.h"

#include "vm/Cage.h"

uint8_t *KAssemblyFile::ImageHost() const { return Image ? KCage::Host(Image) : nullptr; }
