#pragma once
// Every case of an executable that includes this header leaves the demo game's writer lists as it
// found them: the lists are saved as a case starts and put back as it ends, so that writers a case
// adds (a scene, its lights, its shadows) do not write themselves into the next case's game, and a
// case that fails half-way through takes its writers out all the same.
#include <gtest/gtest.h>

#include "Tests/Support/DemoGameWriter.h"

namespace TestSupport
{
class DemoGameWriterScope : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override { saved_ = SaveDemoGameWriters(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        RestoreDemoGameWriters(saved_);
        saved_ = DemoGameWriterLists();
    }

private:
    DemoGameWriterLists saved_;
};

// One listener per process, however many files include this header; GoogleTest owns it.
inline const bool kDemoGameWriterScopeInstalled =
    (::testing::UnitTest::GetInstance()->listeners().Append(new DemoGameWriterScope), true);
} // namespace TestSupport
