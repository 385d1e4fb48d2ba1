// The benchmarks' images (shared with the tests) and the files made of them.
#pragma once

#include "scan_images.h"

#include <string>

using BenchImage = ImageBytes;

// A scratch folder for the benchmark files, removed at exit.
const std::string& BenchFolder();

// Writes image as name in BenchFolder(), unless it holds image already, and returns its path once
// the file is quiet (older than the settle time).
std::string WriteBenchFile(const std::string& name, const BenchImage& image);

// Waits until a file just written is older than the settle time.
void WaitUntilQuiet();
