#pragma once
// This test executable started again as a second real process, running one
// test case chosen by filter. The child's case learns its role from the
// environment and skips itself when started as an ordinary test.
#include <map>
#include <string>
#include <sys/types.h>

namespace velmoran::testing {

class SelfProcess {
public:
    // Extra variables are added to (or replace those of) this environment.
    SelfProcess(const std::string& filter, const std::map<std::string, std::string>& environment);
    ~SelfProcess();
    SelfProcess(const SelfProcess&) = delete;
    SelfProcess& operator=(const SelfProcess&) = delete;

    // The exit status (0 when every check passed), or -1 after a signal or
    // when it did not end within the limit.
    int wait(int seconds = 30);

private:
    pid_t pid_ = -1;
};

// The value of a variable a parent gave its child; empty when absent.
std::string childSetting(const char* name);

}  // namespace velmoran::testing
