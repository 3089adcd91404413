#pragma once
// Runs a headless script in a directory of its own (its data directory and report there) and
// returns the exit status, the failure and the report.

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "headless/HeadlessRunner.h"

struct RunResult {
    int status;
    std::string failure;
    nlohmann::json report;
};

inline RunResult runScriptIn(const std::filesystem::path& dir, const std::string& text) {
    const auto scriptPath = dir / "script.txt";
    std::ofstream(scriptPath) << text;
    HeadlessOptions options;
    options.script = scriptPath;
    options.report = dir / "report.json";
    options.game.contentRoot = DRIVESIM_CONTENT_DIR;
    options.game.dataDir = dir / "data";
    int status = 0;
    std::string failure;
    {
        HeadlessRunner runner(options);
        status = runner.run();
        failure = runner.failure();
    }
    nlohmann::json report;
    if (std::ifstream in(dir / "report.json"); in) report = nlohmann::json::parse(in, nullptr, false);
    return {status, failure, report};
}
