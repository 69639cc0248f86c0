#pragma once

// A file of the test's own, removed when the test is done with it: input for the drill to read,
// or a setting for a library it runs with.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

struct ScratchFile {
  std::string path;

  explicit ScratchFile(const std::string& contents) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/drill-XXXXXX";
    const int file = mkstemp(pattern.data());
    if (file >= 0) {
      path = pattern;
      close(file);
      write(contents);
    }
  }
  ~ScratchFile() {
    if (!path.empty()) {
      unlink(path.c_str());
    }
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Replaces what the file holds, all at once as a reader sees it.
  void write(const std::string& contents) const {
    const std::string next = path + ".next";
    if (std::FILE* file = std::fopen(next.c_str(), "w")) {
      std::fputs(contents.c_str(), file);
      std::fclose(file);
      std::rename(next.c_str(), path.c_str());
    }
  }
};
