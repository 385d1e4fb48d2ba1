// The city panel's twelve number boxes with their labels: names, captions, bounds and keyboard
// order. Each row names the city field its box shows, so the panel never relies on the order
// of the model's field table.
#pragma once

#include "cities.h"

#include <QRect>

#include <algorithm>
#include <array>

struct CityBox {
    CityField field;
    const char* name;       // object name of the number box
    const char* labelName;  // object name of the label beside it
    const char* caption;    // text of that label
    QRect label;            // bounds inside the frame, at 96 dots per inch
    QRect box;
    int tab;  // keyboard order inside the frame
};

inline constexpr std::array<CityBox, kCityFieldCount> kCityBoxes{{
    {Culture, "seCulture", "lblCulture", "Culture:", {8, 24, 36, 13}, {48, 24, 145, 22}, 0},
    {FoodTotal, "seFoodTotal", "lblFoodTotal", "Food (Total) :", {10, 199, 63, 13}, {80, 192, 57, 22}, 9},
    {ProductTotal,
     "seProductTotal",
     "lblProductTotal",
     "Production (Total) :",
     {144, 200, 90, 13},
     {240, 192, 57, 22},
     10},
    {CommTotal, "seCommTotal", "lblCommTotal", "Commerce (Total) :", {304, 200, 89, 13}, {400, 192, 89, 22}, 11},
    {FoodUse, "seFoodUse", "lblFoodUse", "Food (Use) :", {10, 71, 58, 13}, {80, 64, 57, 22}, 1},
    {FoodStore, "seFoodStore", "lblFoodStore", "Food (Store) :", {10, 103, 64, 13}, {80, 96, 57, 22}, 2},
    {ProductWaste,
     "seProductWaste",
     "lblProductWaste",
     "Production (Waste) :",
     {144, 72, 97, 13},
     {240, 64, 57, 22},
     3},
    {ProductEff, "seProductEff", "lblProductEff", "Production (Eff) :", {144, 104, 79, 13}, {240, 96, 57, 22}, 4},
    {Corrupt, "seCorrupt", "lblCorrupt", "Corruption:", {304, 72, 51, 13}, {400, 64, 89, 22}, 5},
    {CommHappy, "seCommHappy", "lblCommHappy", "Happiness :", {304, 104, 56, 13}, {400, 96, 89, 22}, 6},
    {CommResearch, "seCommResearch", "Label1", "Research:", {304, 136, 49, 13}, {400, 128, 89, 22}, 7},
    {CommIncome, "seCommIncome", "Label3", "Income:", {304, 168, 38, 13}, {400, 160, 89, 22}, 8},
}};

static_assert(
    [] {
        for (std::size_t f = 0; f < kCityFieldCount; ++f) {
            if (std::count_if(kCityBoxes.begin(), kCityBoxes.end(),
                              [f](const CityBox& box) { return box.field == f; }) != 1)
                return false;
        }
        return true;
    }(),
    "every city field has exactly one box");

// The box that shows field.
constexpr const CityBox& CityBoxOf(CityField field)
{
    return *std::find_if(kCityBoxes.begin(), kCityBoxes.end(), [field](const CityBox& box) {
        return box.field == field;
    });
}
