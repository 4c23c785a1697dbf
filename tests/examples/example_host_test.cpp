// The example host, run as a user runs it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "template/blank_workbook.h"

namespace xls {
namespace {

struct Outcome {
    int status;
    std::string output;  // standard output and standard error
};

Outcome RunExample(const std::string& arguments) {
    Outcome outcome{-1, ""};
    FILE* p = popen((std::string("'") + ORV2_EXAMPLE + "' " + arguments + " 2>&1").c_str(), "r");
    if (!p) return outcome;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) outcome.output.append(buffer, n);
    int status = pclose(p);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(ExampleHost, CreatesTheBlankWorkbookAndSaysWhatItDid) {
    char pattern[] = "/tmp/orv2_example_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/example.xls";

    Outcome run = RunExample(std::string("'") + ORV2_LIB + "' '" + path + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string("Loaded ") + ORV2_LIB +
                              ", version 3.1.3.0.\n"
                              "Chose English messages.\n"
                              "Created the blank workbook " +
                              path + " (one empty sheet \"Sheet1\").\n");
    EXPECT_EQ(ReadFileBytes(path), BlankWorkbookTemplate());

    Outcome failed = RunExample(std::string("'") + ORV2_LIB + "' '" + pattern + "/missing/x.xls'");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.output.find("Error: File create error with this file: <"), std::string::npos) << failed.output;
    std::filesystem::remove_all(pattern);
}

TEST(ExampleHost, ExplainsItsArguments) {
    Outcome run = RunExample("");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("Usage:"), std::string::npos);
}

}  // namespace
}  // namespace xls
