// The program as its users meet it: two Quendrix processes and the test
// server on loopback, driven through their windows. The steps build on each
// other and share one fixture; a step whose ground is missing is skipped.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/ScenarioWorld.h"

namespace e2e {
namespace {

class Scenario : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        signal(SIGPIPE, SIG_IGN);
        world = std::make_unique<ScenarioWorld>();
        world->error.clear();
        world->ready = world->Start();
    }
    static void TearDownTestSuite() { world.reset(); }

    void SetUp() override
    {
        if (!world->ready)
            GTEST_FAIL() << "scenario did not start: " << world->error;
    }

    static std::unique_ptr<ScenarioWorld> world;
};

std::unique_ptr<ScenarioWorld> Scenario::world;

TEST_F(Scenario, TwoClientsStartWithTheirOwnProfiles)
{
    DrivenClient& ann = world->Ann();
    DrivenClient& bob = world->Bob();
    std::string title;
    ASSERT_TRUE(ann.Ask("title main", &title)) << ann.lastError;
    EXPECT_EQ("Quendrix v1.0a21", title);
    std::string status;
    ASSERT_TRUE(bob.Ask("status 0", &status)) << bob.lastError;
    EXPECT_EQ("Disconnected", status);
    world->Shot(ann, "01-start");
}

}  // namespace
}  // namespace e2e
