#include "Log.h"

#include <algorithm>
#include <cstdio>

#include "Object.h"

namespace engine {

std::string_view toString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

bool parseLogLevel(std::string_view text, LogLevel& out) {
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        if (text == toString(level)) {
            out = level;
            return true;
        }
    }
    return false;
}

void ConsoleSink::write(const LogEntry& entry) {
    if (entry.level < minimum_) return;
    std::FILE* stream = entry.level >= LogLevel::Warning ? stderr : stdout;
    if (entry.contextName.empty()) {
        std::fprintf(stream, "[%s] %s\n", toString(entry.level).data(), entry.text.c_str());
    } else {
        std::fprintf(stream, "[%s] %s (%s)\n", toString(entry.level).data(), entry.text.c_str(),
                     entry.contextName.c_str());
    }
    std::fflush(stream);
}

FileSink::FileSink(const std::string& path) : out_(path, std::ios::out | std::ios::trunc) {}

void FileSink::write(const LogEntry& entry) {
    if (!out_) return;
    out_ << entry.frame << ' ' << toString(entry.level) << ' ' << entry.text;
    if (!entry.contextName.empty()) out_ << " (" << entry.contextName << ')';
    out_ << '\n';
    out_.flush();
}

std::size_t CaptureSink::count(std::string_view needle) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.text.find(needle) != std::string::npos;
    }));
}

std::size_t CaptureSink::count(std::string_view needle, LogLevel level) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(needle) != std::string::npos;
    }));
}

Log& Log::get() {
    static Log log;
    return log;
}

Log::Log() = default;

void Log::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(mutex_);
    std::erase(sinks_, sink);
}

void Log::clearSinks() {
    std::lock_guard lock(mutex_);
    sinks_.clear();
}

void Log::resetCounts() {
    std::lock_guard lock(mutex_);
    std::fill(std::begin(counts_), std::end(counts_), 0);
}

void Log::write(LogLevel level, std::string_view text, const Object* context) {
    if (level < minimum_) return;
    LogEntry entry{level, std::string(text), objectNameForLog(context), frame_};
    std::lock_guard lock(mutex_);
    ++counts_[static_cast<int>(level)];
    for (auto& sink : sinks_) sink->write(entry);
}

}  // namespace engine
