// Test support: runs part of a test in a forked child as user and group 65534
// (nobody), for the cases that root would pass because it ignores permission bits,
// and describes the outcome of a call as text, so that a row can compare the class
// and the message of a failure whole.
#pragma once

#include <functional>
#include <string>

// Runs body in a child process as nobody, with no supplementary groups, and
// returns the text that body returned. Fails the test, returning "<child failed>",
// when the child could not drop its privileges or did not end normally.
std::string RunAsNobody(const std::function<std::string()>& body);

// "" when call returns; "ClassName: message" when it throws an Exception.
std::string Outcome(const std::function<void()>& call);
