#pragma once
// A stand-in for the automation server that records every call it receives: the object
// the call reaches (named after the member that handed it out), the member, the call kind
// and each argument's variant type and value, in the order the caller gave them. What a
// member answers is scripted per member name; any member without a script answers a new
// object of this server.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/automation/ole_types.h"
#include "platform/automation/variant.h"

namespace xls::testing {

// One scripted answer: a value, an object, or a failure with the server's description.
struct Answer {
    Variant value;
    bool fails = false;
    std::u16string description;
    bool object = false;

    static Answer Value(Variant v) { return Answer{std::move(v), false, u"", false}; }
    static Answer Failure(std::u16string text) { return Answer{Variant(), true, std::move(text), false}; }
    // A new object of the server, as an unscripted member gives.
    static Answer Object() { return Answer{Variant(), false, u"", true}; }
};

class RecordingServer {
public:
    // Registers the server under "Excel.Application" with the runtime this process shares
    // with the library linked into it; withdrawn again when this goes.
    RecordingServer();
    ~RecordingServer();

    // Answers of a member (letter case ignored), one per call; the last stays for every
    // later call. A member without answers hands out a new object.
    void Script(const std::u16string& member, std::vector<Answer> answers);
    // The calls recorded so far, one line each, and a fresh start.
    std::vector<std::string> TakeTrace();
    // Objects of this server alive now (the library must release all it got).
    static int LiveObjects();
    // Instances created.
    int Created() const;
};

}  // namespace xls::testing
