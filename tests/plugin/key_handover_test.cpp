/*
 * Tests how the plug-in's idle tick hands a key detector's published result to the Key and Scale
 * parameters. PublishKey posts a result, and OnIdle consumes it by moving keySeqSeen up to the
 * detector's resultSeq. Unless keySetByHand is set, OnIdle then writes Key and Scale as two host
 * gestures. A user edit of Key or Scale sets that mark, so later locks are consumed without
 * writes, and StartKeyDetect clears it and restarts listening. Further tests check which value
 * changes leave the mark alone, that engine latency is forwarded on idle, and that the tick is
 * driven by the host's run loop.
 */
#include <gtest/gtest.h>

#include "PlugFixture.h"
#include "PresetHome.h"
#include "ZvHost.h"

namespace {

using namespace plugtest;

// Key is written with its normalised value for plain 2, and Scale with 1.0, because minor (1) is
// the top of its two values. Key comes first, and the UI is refreshed once for the pair.
TEST_F(PlugTest, LockedKeyReachesKeyAndScaleAsTwoGestures) {
    OpenEditor();
    PublishKey(2, 1); // D minor
    plug->OnIdle();
    EXPECT_EQ(Value(kKey), 2);
    EXPECT_EQ(Value(kScale), 1);
    EXPECT_EQ(Gestures(), (std::vector<Gesture>{{kKey, Normalized(kKey, 2)}, {kScale, 1.0}}));
    // A lock applied by the detector is not a hand edit, so the mark stays clear.
    EXPECT_FALSE(plug->keySetByHand);
    EXPECT_EQ(ui.refreshes(), 1);

    // Nothing new: the next ticks write nothing.
    handler.events.clear();
    // The first tick consumed the result's sequence number, so later ticks find nothing new and
    // send no events.
    plug->OnIdle();
    plug->OnIdle();
    EXPECT_TRUE(handler.events.empty());

    // A later lock (after the detector restarted) is applied the same way.
    PublishKey(7, 0);
    plug->OnIdle();
    EXPECT_EQ(Value(kKey), 7);
    EXPECT_EQ(Value(kScale), 0);
    // A second lock again produces exactly two gestures in the order Key, then Scale.
    EXPECT_EQ(GestureIds(), (std::vector<int>{kKey, kScale}));
    EXPECT_FALSE(plug->keySetByHand);
}

// After a hand edit of Key to 4, each later lock is consumed but not written. Key keeps 4 and
// Scale keeps its default 0.
TEST_F(PlugTest, KeyChosenByHandHoldsAgainstLaterLocks) {
    UserEdit(kKey, 4);
    EXPECT_TRUE(plug->keySetByHand);
    for (int key : {2, 9, 11}) {
        PublishKey(key, 1);
        handler.events.clear();
        plug->OnIdle();
        EXPECT_TRUE(handler.events.empty()) << key;
        EXPECT_EQ(Value(kKey), 4) << key;
        EXPECT_EQ(Value(kScale), 0) << key;
        // The sequence is consumed even though nothing is written. Clearing the mark later
        // therefore cannot replay an old lock.
        EXPECT_EQ(plug->keySeqSeen, plug->engine.keyDetect.resultSeq.load()) << key;
        EXPECT_TRUE(plug->keySetByHand) << key;
    }
}

// The tick at 56 consumes the lock while the mark is set. StartKeyDetect then clears the mark, but
// that consumed result is never applied, so Key stays 0 until a fresh publish arrives.
TEST_F(PlugTest, LockSeenBeforeDetectIsNeverApplied) {
    UserEdit(kScale, 1);
    ASSERT_TRUE(plug->keySetByHand);
    PublishKey(2, 1);
    plug->OnIdle();
    plug->StartKeyDetect();
    handler.events.clear();
    plug->OnIdle();
    plug->OnIdle();
    EXPECT_TRUE(handler.events.empty());
    EXPECT_EQ(Value(kKey), 0);
    // The next lock is applied.
    PublishKey(5, 0);
    plug->OnIdle();
    EXPECT_EQ(Value(kKey), 5);
    EXPECT_FALSE(plug->keySetByHand);
}

// A key of -1 carries no key. The tick still advances keySeqSeen (here to 1) but writes neither
// parameter, not even the scale it came with.
TEST_F(PlugTest, ResultWithoutKeyIsConsumedWithoutWrite) {
    PublishKey(-1, 1);
    plug->OnIdle();
    EXPECT_TRUE(handler.events.empty());
    EXPECT_EQ(plug->keySeqSeen, 1);
    EXPECT_EQ(Value(kScale), 0);
}

// StartKeyDetect clears the mark, raises engine.keyRestart for the engine, and moves listenStart
// to a later, positive time. The exchange reads the flag and lowers it again.
TEST_F(PlugTest, DetectStartsListeningAgain) {
    plug->keySetByHand = true;
    const double before = plug->listenStart;
    plug->StartKeyDetect();
    EXPECT_FALSE(plug->keySetByHand);
    EXPECT_TRUE(plug->engine.keyRestart.exchange(false));
    EXPECT_GT(plug->listenStart, before);
    EXPECT_GT(plug->listenStart, 0.0);
}

// The state is saved with the mark clear, so restoring it further down shows that the mark travels
// with the state.
TEST_F(PlugTest, OnlyTheUsersOwnKeyEditsSetTheMark) {
    PresetHome home;
    ASSERT_TRUE(plug->SaveUserPreset("Take"));
    zvhost::MemoryStream saved;
    ASSERT_EQ(plug->getState(&saved), Steinberg::kResultOk);

    // Each way a value changes other than the user's edit, with the mark
    // clear and with it set.
    struct Way {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Way> ways = {
        {"host automation of Key", [&] { plug->setParamNormalized(kKey, Normalized(kKey, 3)); }},
        {"host automation of Scale", [&] { plug->setParamNormalized(kScale, 1.0); }},
        {"factory preset", [&] { plug->LoadFactoryPreset(17); }},
        {"user preset", [&] { ASSERT_TRUE(plug->LoadUserPreset("Take")); }},
        {"a knob from the editor", [&] { UserEdit(0, 12); }},
        {"the plug-in's chain edit", [&] { plug->AddModule(fxp::kDrive); }},
    };
    // Each way is run with the mark first clear and then set, and it must leave the mark exactly
    // as it found it.
    for (bool mark : {false, true}) {
        for (const Way& w : ways) {
            plug->keySetByHand = mark;
            w.run();
            EXPECT_EQ(plug->keySetByHand, mark) << w.what;
        }
    }
    // A restored state carries its own mark (here: clear), whatever was set.
    plug->keySetByHand = true;
    // The stream was left at its end by getState, so it is rewound before setState reads it.
    saved.position = 0;
    ASSERT_EQ(plug->setState(&saved), Steinberg::kResultOk);
    EXPECT_FALSE(plug->keySetByHand);

    // Only a user edit of Key or Scale sets the mark, whatever value it writes.
    for (int index : {int(kKey), int(kScale)}) {
        plug->keySetByHand = false;
        UserEdit(index, 1);
        EXPECT_TRUE(plug->keySetByHand) << index;
    }
}

// OnIdle copies the engine's latency into the reported latency, and the host gets one restart. The
// events are not cleared in between, so a count still at 1 after the second tick means an
// unchanged latency sends no new restart.
TEST_F(PlugTest, IdleTickForwardsTheEngineLatency) {
    plug->engine.latency.store(256, std::memory_order_release);
    plug->OnIdle();
    EXPECT_EQ(plug->GetLatency(), 256);
    int restarts = 0;
    for (const auto& e : handler.events) restarts += e.kind == zvhost::RecordingHandler::kRestart;
    EXPECT_EQ(restarts, 1);
    plug->OnIdle();
    restarts = 0;
    for (const auto& e : handler.events) restarts += e.kind == zvhost::RecordingHandler::kRestart;
    EXPECT_EQ(restarts, 1);
}

// initialize registers the idle timer on the host context's run loop. Advancing the loop by 20
// fires it, and that tick applies the lock without any direct OnIdle call.
TEST_F(PlugTest, IdleTickRunsOnTheHostsRunLoop) {
    zvhost::HostContext host;
    ASSERT_EQ(plug->initialize(&host), Steinberg::kResultOk);
    PublishKey(2, 1);
    host.runLoop.advance(20);
    EXPECT_EQ(Value(kKey), 2);
    EXPECT_EQ(Value(kScale), 1);
    plug->terminate();
}

} // namespace
