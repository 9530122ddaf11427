/*
 * Holds the single program-wide Module1, made on first use and replaced whole by ResetModule1. A
 * Module1 reference taken before a reset still points at the discarded instance.
 */
#include "module1.h"

namespace kvt {

namespace {
std::unique_ptr<Module1> &instance()
{
    static std::unique_ptr<Module1> m;
    return m;
}
} // namespace

Module1 &module1()
{
    auto &m = instance();
    if (!m)
        ResetModule1();
    return *m;
}

void ResetModule1(std::unique_ptr<platform::SerialDevice> device)
{
    auto m = std::make_unique<Module1>();
    m->MSComm1 = std::make_unique<LegacyLine>(std::move(device));
    m->LevelTable = BuildLevelTable();
    instance() = std::move(m);
}

bool SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs,
                    const HexFields &hexFields)
{
    Module1 &m = module1();
    // Retry is copied into the line on every call, so a change to Module1::Retry takes effect on
    // the next exchange.
    m.MSComm1->setRetry(m.Retry);
    return m.MSComm1->SendAndReceive(command, replyLength, reply, timeoutMs, hexFields);
}

} // namespace kvt
