// The program's command-line options.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainwindow/CommandLine.h"
#include "app/mainwindow/QuendrixMainDlg.h"

namespace {

// Gives the parser an argv as the system would. The words come in by value because the program
// name is put in front of them here, so the test table itself stays as written.
CCommandLine Parse(std::vector<const char*> words)
{
    words.insert(words.begin(), "quendrix");
    // The last argument is the directory that a relative --config-dir is joined to: "qx/config"
    // comes out as "/home/ann/qx/config", while "/tmp/qx" is kept as given.
    return ParseCommandLine(int(words.size()), words.data(), "/home/ann");
}

TEST(CommandLineTest, OptionsAndTheirValues)
{
    using A = CCommandLine::Action;
    struct Case {
        std::vector<const char*> words;
        A action;
        std::string configDir;
        std::string server;
    } cases[] = {
        {{}, A::Run, "", ""},
        {{"--help"}, A::Help, "", ""},
        {{"-h"}, A::Help, "", ""},
        {{"--version"}, A::Version, "", ""},
        {{"--config-dir", "/tmp/qx"}, A::Run, "/tmp/qx", ""},
        {{"--config-dir=/tmp/qx"}, A::Run, "/tmp/qx", ""},
        {{"--config-dir", "qx/config"}, A::Run, "/home/ann/qx/config", ""},
        {{"--server", "127.0.0.1:8888"}, A::Run, "", "127.0.0.1:8888"},
        {{"--server=napster.example.org:8875", "--config-dir", "/c"}, A::Run, "/c", "napster.example.org:8875"},
        {{"--server", "127.0.0.1:8888", "--help"}, A::Help, "", ""},
    };
    for (const Case& c : cases) {
        CCommandLine line = Parse(c.words);
        std::string words;
        for (const char* w : c.words)
            words += std::string(w) + " ";
        EXPECT_EQ(line.action, c.action) << words << line.error;
        // The directory and server are compared only when the program would run. In the last row a
        // server is given but --help wins, so its empty strings are not an expectation.
        if (c.action == A::Run) {
            EXPECT_EQ(line.configDir, c.configDir) << words;
            EXPECT_EQ(line.server, c.server) << words;
        }
    }
}

TEST(CommandLineTest, WordsThatCannotBeUsedAreRefusedWithAReason)
{
    struct Case {
        std::vector<const char*> words;
        // A part of the message that must occur somewhere in it, so the wording around it may
        // change freely.
        const char* inError;
    } cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"stray"}, "unknown option \"stray\""},
        {{"--config-dir"}, "needs a value"},
        {{"--config-dir="}, "needs a value"},
        {{"--server"}, "needs a value"},
        {{"--server", "localhost"}, "HOST:PORT"},
        {{"--server", "localhost:0"}, "1-65535"},
        {{"--server", "localhost:99999"}, "1-65535"},
        {{"--server", "localhost:88a"}, "HOST:PORT"},
        {{"--server", ":8888"}, "HOST:PORT"},
    };
    for (const Case& c : cases) {
        CCommandLine line = Parse(c.words);
        // Naming the row by its first word needs at least one word in each row; an empty row would
        // read past the vector.
        EXPECT_EQ(line.action, CCommandLine::Action::Error) << c.words[0];
        EXPECT_NE(line.error.find(c.inError), std::string::npos) << line.error;
    }
    EXPECT_EQ(CommandLineErrorExit, 2);
}

TEST(CommandLineTest, UsageNamesEveryOptionAndVersionTheProgram)
{
    std::string usage = CommandLineUsage("/usr/bin/quendrix");
    EXPECT_EQ(usage.rfind("Usage: quendrix ", 0), 0u) << usage;
    for (const char* option : {"--config-dir", "--server", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(CommandLineVersion(), std::string(CQuendrixMainDlg::Title) + "\n") << "the title and --version agree";
}

}  // namespace
