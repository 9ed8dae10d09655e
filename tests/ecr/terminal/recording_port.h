#pragma once
// A terminal port that records what the terminal family hands to the terminal link and plays
// scripted answers: each Receive takes the next packet (values with their names) and its
// result; with no packet left the exchange is over, as after the terminal's last answer.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ecr/terminal/terminal_port.h"

namespace terminaltest {

struct Packet {
    std::vector<std::pair<std::string, std::string>> values;  // value, name
    int result = 0;
};

// What the terminal link held when a send went out.
struct SentRecord {
    std::vector<std::string> heads;
    std::vector<std::string> values;
};

class RecordingPort : public ecr::ITerminalPort {
public:
    void ConfigSet(const std::string& key, const std::string& value) override {
        configSets.emplace_back(key, value);
        if (!readBackOverride.count(key)) config[key] = value;
    }
    std::string ConfigGet(const std::string& key) override {
        if (auto it = readBackOverride.find(key); it != readBackOverride.end()) return it->second;
        auto it = config.find(key);
        return it == config.end() ? "" : it->second;
    }
    void SetJob(int job, int submode) override { jobs.emplace_back(job, submode); }
    void HeadRemoveAll() override { heads.clear(); }
    void HeadAdd(const std::string& name) override { heads.push_back(name); }
    int HeadCount() override { return static_cast<int>(heads.size()); }
    void DataRemoveAll() override { data.clear(); }
    void SetData(const std::string& value) override { data.push_back(value); }
    bool GetData(std::string& value, std::string& name) override {
        if (current.empty()) return false;
        value = current.front().first;
        name = current.front().second;
        current.pop_front();
        return true;
    }
    void IndexFieldSet(const std::string& from, const std::string& to) override { index.emplace_back(from, to); }
    void IndexFieldRemoveAll() override {
        index.clear();
        ++indexClears;
    }
    int Send() override {
        sends.push_back({heads, data});
        last = sendResult;
        finished = sendFinishes || sendResult != 0;
        return sendResult;
    }
    int Receive() override {
        ++receives;
        headsAtReceive.push_back(heads);
        current.clear();
        if (packets.empty()) {
            finished = true;
            last = 0;
            return 0;
        }
        const Packet packet = packets.front();
        packets.pop_front();
        current.assign(packet.values.begin(), packet.values.end());
        last = packet.result;
        finished = packet.result != 0;
        return packet.result;
    }
    bool IsFinish() override { return finished; }
    std::string GetIndex() override { return "idx"; }
    void Close() override { ++closes; }
    void Break() override { ++breaks; }
    void Clear() override { ++clears; }
    int ErrorCode() override { return last; }
    std::string ErrorText(int code) override { return "terminal text " + std::to_string(code); }
    int DeleteLog() override { return 0; }
    int ModemCall() override { return 0; }
    int ModemHangUp() override { return 0; }
    int ModemStatus() override { return 1; }

    // Values of one packet, each under the name given (or "" for journal jobs).
    void AddPacket(std::vector<std::string> values, std::vector<std::string> names = {}, int result = 0) {
        Packet p;
        for (size_t i = 0; i < values.size(); ++i) p.values.emplace_back(values[i], i < names.size() ? names[i] : "");
        p.result = result;
        packets.push_back(std::move(p));
    }

    std::map<std::string, std::string> config;
    std::map<std::string, std::string> readBackOverride;  // as a settings file would hold them
    std::vector<std::pair<std::string, std::string>> configSets;
    std::vector<std::pair<int, int>> jobs;
    std::vector<std::string> heads, data;
    std::vector<std::pair<std::string, std::string>> index;
    int indexClears = 0;
    std::vector<SentRecord> sends;
    std::vector<std::vector<std::string>> headsAtReceive;
    std::deque<Packet> packets;
    std::deque<std::pair<std::string, std::string>> current;
    int sendResult = 0;
    bool sendFinishes = false;   // a send ends the exchange (a logo, a job alone, a terminal that kept waiting)
    int last = 0;
    int receives = 0, closes = 0, breaks = 0, clears = 0;
    bool finished = true;
};

}  // namespace terminaltest
