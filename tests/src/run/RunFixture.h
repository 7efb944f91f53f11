// Small run tables for the tests: tiles of every code, and maps built from code strings, so a
// case reads as the path it lays.
#pragma once

#include <string>
#include <vector>

#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/mapsData.h"
#include "src/tables/terrainsData.h"
#include "src/tables/tilesData.h"

namespace runfixture {

// Tile ids: S 1, N 2, I 3, L 4, J 5, O 6, D 7 (no pictures), E 8; 9 is "X", an unknown code.
inline int tileId(char c) {
    const std::string codes = "SNILJODEX";
    return static_cast<int>(codes.find(c)) + 1;
}

inline void loadTiles() {
    ASSERT_TRUE(TableWrapper<tilesData>::parse(R"({"JsonUtility": [
        {"ID": 1, "Code": "S", "ResPath": ["s0"]}, {"ID": 2, "Code": "N", "ResPath": ["n0"]},
        {"ID": 3, "Code": "I", "ResPath": ["i0"]}, {"ID": 4, "Code": "L", "ResPath": ["l0", "l1"]},
        {"ID": 5, "Code": "J", "ResPath": ["j0", "j1"]},
        {"ID": 6, "Code": "O", "ResPath": ["o0", "o1", "o2"]}, {"ID": 7, "Code": "D", "ResPath": []},
        {"ID": 8, "Code": "E", "ResPath": ["e0"]}, {"ID": 9, "Code": "X", "ResPath": ["x0"]}]})"));
}

// Map 1 has the tutorial; the cases use map 2 unless they test it.
inline constexpr int kMap = 2;

// Terrains from code strings (ids from 1) and one map of them all, id `id`.
inline void loadMap(const std::vector<std::string>& terrains, int direction, float scale = 1,
                    float speed = 3, bool rotate = false, int id = kMap) {
    loadTiles();
    std::string t = R"({"JsonUtility": [)", ids;
    for (size_t i = 0; i < terrains.size(); ++i) {
        std::string group;
        for (char c : terrains[i]) group += (group.empty() ? "" : ",") + std::to_string(tileId(c));
        t += (i ? "," : "") + std::string(R"({"ID": )") + std::to_string(i + 1) +
             R"(, "TileGroup": [)" + group + "]}";
        ids += (i ? "," : "") + std::to_string(i + 1);
    }
    ASSERT_TRUE(TableWrapper<terrainsData>::parse(t + "]}"));
    ASSERT_TRUE(TableWrapper<mapsData>::parse(
        R"({"JsonUtility": [{"ID": )" + std::to_string(id) + R"(, "Direction": )" +
        std::to_string(direction) + R"(, "Scale": )" + std::to_string(scale) + R"(, "Speed": )" +
        std::to_string(speed) + R"(, "IsRotate": )" + (rotate ? "true" : "false") +
        R"(, "Terrain": [)" + ids + "]}]}"));
}

inline const mapsData& theMap(int id = kMap) {
    return *TableWrapper<mapsData>::Instance->GetData(id);
}

inline catData plainCat(float judgment = 0.25f) {
    catData c;
    c.ID = 1;
    c.JudgmentSize = judgment;
    return c;
}

}  // namespace runfixture
