/*
 * Turns a read failure into English text: the system's message through std::generic_category for
 * open and read errors, a fixed phrase for the other failures, and the size for TooLarge.
 */
#include "uFileRead.h"

#include <system_error>

std::string TFileContent::Reason() const
{
    switch (failure) {
    case TReadFailure::None: return {};
    case TReadFailure::CannotOpen:
    case TReadFailure::CannotRead: return std::generic_category().message(systemError);
    case TReadFailure::IsFolder: return "it is a folder";
    case TReadFailure::NotRegular: return "it is not a regular file (a FIFO, a device or a socket)";
    case TReadFailure::TooLarge: return "it is too large (" + std::to_string(size) + " bytes or more)";
    }
    return {};
}
