/*
 * A serial device for tests: each write while open is kept in written and, if answer is set, the
 * bytes it returns for that frame are queued as input. readByte hands queued bytes out one at a
 * time; with none queued it sleeps readTimeout and reports a timeout, and while closed it fails.
 */
#pragma once
// A serial device whose "receivers" are a function from each frame written
// to the bytes that come back, for exchange tests without a line.
#include "platform/clock.h"
#include "platform/serialport.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct ScriptedDevice : platform::SerialDevice {
    std::function<std::string(const std::string &)> answer;
    std::vector<std::string> written;
    std::deque<char> input;
    bool opened = false;
    bool openable = true;
    int readTimeout = 0;

    // open succeeds only when openable is set.
    bool open(const std::string &) override { return opened = openable; }
    bool configure(const platform::LineSettings &) override { return true; }
    void setReadTimeout(int ms) override { readTimeout = ms; }
    bool isOpen() const override { return opened; }
    void close() override { opened = false; }
    bool purgeInput() override
    {
        input.clear();
        return true;
    }
    bool write(const std::string &bytes) override
    {
        if (!opened)
            return false;
        written.push_back(bytes);
        if (answer)
            for (char c : answer(bytes))
                input.push_back(c);
        return true;
    }
    ReadResult readByte(char &out) override
    {
        if (!opened)
            return ReadResult::Failed;
        if (input.empty()) {
            // The sleep makes an empty read cost its time-out, as on a line.
            platform::sleepMs(readTimeout);
            return ReadResult::Timeout;
        }
        out = input.front();
        input.pop_front();
        return ReadResult::Byte;
    }
};
