// Input files read in chunks: plain text as it stands, and a file that starts
// with the gzip magic bytes decompressed on the way (every member of a
// multi-member file, as bgzip writes them).
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

struct GzipState;

struct InputFile {
  int fd = -1;
  std::vector<unsigned char> head;  // bytes read ahead to tell the two kinds apart
  size_t headUsed = 0;
  GzipState* gzip = nullptr;  // set for a compressed file
  bool corrupt = false;       // the compressed data is damaged or cut short
};

// Opens the file and looks at its first bytes; false when it cannot be opened
// or those bytes cannot be read.
bool openInput(const std::string& name, InputFile* file);

// Reads up to size bytes of the text: 0 at its end, -1 on a read error or
// damaged compressed data (then corrupt is set).
ssize_t readInput(InputFile& file, char* buffer, size_t size);

void closeInput(InputFile& file);
