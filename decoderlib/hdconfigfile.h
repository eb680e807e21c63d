// Multi-packet transfer of the decoder's configuration files: "@454/", a file header and JSON,
// carried in packets of at most 30000 bytes (operation 2 read, 1 write, 1 with one byte 0 delete).
#pragma once

#include "hdtransport.h"

#include <cstdint>
#include <string>

namespace hd {

constexpr uint32_t kFilePayload = 30000;              // bytes of text per packet
constexpr uint32_t kFileMaxL = kFilePayload + 8;      // 30008
constexpr uint32_t kFileReadCapacity = 3 + kFileMaxL; // 30011
constexpr uint32_t kFileMaxPackets = 255;

enum FileType : uint8_t {
    kWindowFile = 1,
    kInputFile = 3,
    kLocalInputFile = 4,
    kInputGroupFile = 6,
    kRelationFile = 7,
    kModeFile = 8,
};

// Codes in which the files differ.
struct FileCodes {
    // read
    int firstShort;      // transaction failed or first reply under 11 bytes
    int lengthOver;      // a packet with L above 30008
    int wrongEcho;       // first reply not echoing 0x82, operation 2 and the type
    int noMemory;        // reassembly buffer
    int laterShort;      // a later packet missing or under 11 bytes
    int laterWrongEcho;  // a later packet not echoing
    // write
    int writeShortFull;  // 0: the window file's "transaction result - 100"
    int writeShortLast;  // 0: the window file's "transaction result - 60"
    int writeWrongEcho;
    int writeTooLong;    // text longer than 255 packets
    bool stopOnAnyStatus;   // window file: any non-zero status stops a write
    bool returnLastStatus;  // input file: the last packet's status is the result
    // delete
    int deleteShort;
    int deleteWrongEcho;
    // the window file checks for "[[" in the first reply, before its length and echo
    bool windowChecks;
};

const FileCodes &fileCodes(FileType type);

// Reads a file into text. 0 with empty false: the text; 0 with empty true: the decoder has no such
// file; else the negative code.
HD_INTERNAL int readConfigFile(FileType type, HdSocket socket, std::string &text, bool &empty);
// Sends text as the file in packets of at most 30000 bytes. Empty text sends nothing (0).
HD_INTERNAL int sendConfigFile(FileType type, const std::string &text, HdSocket socket);
// Deletes the file: the decoder's status byte, or a negative code.
HD_INTERNAL int deleteConfigFile(FileType type, HdSocket socket);

// "@454/" written before every file.
constexpr const char *kFilePrefix = "@454/";

} // namespace hd
