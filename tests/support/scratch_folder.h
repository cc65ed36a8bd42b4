// A test fixture with a fresh program state and a temporary folder of its own, removed afterwards.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/app_state.h"

class ScratchFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        reset_app_state();
        std::string pattern = (std::filesystem::temp_directory_path() / "vexilant-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        reset_app_state();
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
};
