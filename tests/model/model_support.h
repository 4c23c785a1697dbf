#pragma once
// Helpers shared by the model tests: fixture files.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xls::test {

inline std::string ModelFixture(const std::string& name) {
    return std::string(ORV2_FIXTURES) + "/model/" + name;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

inline std::vector<uint8_t> HexBytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace xls::test
