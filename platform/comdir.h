#pragma once
#include <string>

namespace platform {

// "COMn" names are what a user sees; each resolves through a device folder in
// which the entry COMn is a symbolic link to the real device
// (COM3 -> /dev/ttyUSB0). The folder is $KESTA_COM_DIR when set, else
// ~/.config/KESTA/com.
class ComDirectory {
public:
    static std::string folder();
    // Path of the entry for a COM name ("COM3" -> "<folder>/COM3"); empty for
    // a name that is not COM followed by a number 1..255.
    static std::string entryPath(const std::string &comName);
    // The device the entry leads to, with every link followed; empty when the
    // entry is missing or dangling.
    static std::string resolve(const std::string &comName);
    // True when the entry leads to a character device that is a terminal.
    // Anything else (a plain file, a folder, a dangling link) is never opened.
    static bool isTerminalDevice(const std::string &path);
};

} // namespace platform
