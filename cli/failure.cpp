/*
 * Prints a failure on standard error; a FileError with an empty path is told by its reason alone.
 */
#include "failure.h"

#include "shown_text.h"

#include <iostream>

void ReportFailure(const FileError& error, std::ostream& out)
{
    ReportFailure(error.path().empty() ? std::string(error.what()) : error.path() + ": " + error.what(), out);
}

void ReportFailure(const std::string& reason, std::ostream& out)
{
    out.flush();
    std::cerr << "o3save: " << ShownText(reason) << '\n';
}
