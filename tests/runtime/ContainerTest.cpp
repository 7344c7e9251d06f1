// Containers and the start list: creation, reverse destruction, start calls in
// order of registration and the "already running" mark.
#include "Probe.h"

#include "core/Container.h"

using core::TData;

using ContainerTest = TRuntimeTest;

namespace {

// Logs its construction, start call and destruction.
class TLogged : public core::TElement {
public:
    TLogged(std::vector<std::string>& log, std::string name) : Log(log), Name(std::move(name))
    {
        RegisterStart([this] { Log.push_back("start " + Name); });
    }
    ~TLogged() override { Log.push_back("free " + Name); }

private:
    std::vector<std::string>& Log;
    std::string Name;
};

class TThree : public core::TContainer {
public:
    explicit TThree(std::vector<std::string>& log)
    {
        First = Add<TLogged>(log, "1");
        Add<TLogged>(log, "2");
        Add<TLogged>(log, "3");
    }
    TLogged* First;
};

} // namespace

TEST_F(ContainerTest, StartCallsRunOnceInOrderAndElementsGoInReverse)
{
    std::vector<std::string> log;
    {
        TThree container(log);
        EXPECT_TRUE(log.empty()) << "nothing starts before the run step";
        core::RunStartStep();
        core::TStartList::Run(); // a second run finds nothing left to do
        core::CloseDelivery();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"start 1", "start 2", "start 3", "free 3", "free 2", "free 1"}));
}

TEST_F(ContainerTest, FreedElementsLeaveNoStartCallBehind)
{
    std::vector<std::string> log;
    {
        TThree gone(log);
    }
    log.clear();
    core::RunStartStep();
    EXPECT_TRUE(log.empty());
}

TEST_F(ContainerTest, LateContainerRunsItsStartCallsWhenTheMarkIsSet)
{
    std::vector<std::string> log;
    TThree early(log);
    core::RunStartStep();
    ASSERT_TRUE(core::TStartList::HasRun());

    // what a host does around a child built after the run step
    const bool wasRunning = core::TStartList::HasRun();
    core::TStartList::ClearMark();
    TLogged late(log, "late");
    if (wasRunning)
        core::TStartList::Run();
    EXPECT_TRUE(core::TStartList::HasRun());
    EXPECT_EQ(log.back(), "start late");
}

TEST_F(ContainerTest, StartCallMayRegisterAnotherThatRunsInTheSamePass)
{
    std::vector<std::string> log;
    struct TNested : core::TElement {
        explicit TNested(std::vector<std::string>& log)
        {
            RegisterStart([this, &log] {
                log.push_back("outer");
                RegisterStart([&log] { log.push_back("inner"); });
            });
        }
    } nested(log);
    TLogged after(log, "after");
    core::RunStartStep();
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "start after", "inner"}));
}
