// The integrity check of this edition's entities and groups.
#include "level-editor-mdi/v1core/checker.h"
#include "level-editor-mdi/v1core/map.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantor1;

namespace {

// Runs entities and a new map's start room through TIntegrityChecker and compares the report it
// fills. Templates answers the checker's template questions with fixed rules: it finds no brush
// templates, has no bounds, and only func_door and func_button need brushes. Each test makes one
// checker that appends to one shared TCheckReport, calls CheckEntity or CheckGroup in a set order,
// and compares the report texts in that order. It also checks the flags and pointers the checker
// keeps while it checks.
class Templates : public TTemplateSource {
public:
    const TQBrush* FindBrush(const std::string&) const override { return nullptr; }
    // Gives the entity its classname key, so a class applied here reads back like one set by hand.
    void ApplyClass(const std::string& c, TQEntity& e) const override { e.AddAttribute("classname", c); }
    bool Bounds(const std::string&, TVec3& lo, TVec3& hi) const override
    {
        lo = hi = {0, 0, 0};
        return false;
    }
    bool NeedsBrushes(const std::string& c) const override { return c == "func_door" || c == "func_button"; }
};

// Keeps only the text of each report line, in report order, so a whole report compares as one
// vector of strings.
std::vector<std::string> texts(const vantor::TCheckReport& report)
{
    std::vector<std::string> out;
    for (const auto& l : report)
        out.push_back(l.text);
    return out;
}

} // namespace

TEST(Vantor1Checker, BrushRulesComeFromTheTemplates)
{
    Templates templates;
    const std::vector<std::string> known{"wall"};
    vantor::TCheckReport report;
    // Every check below appends to this one report, so the expected list follows the order in
    // which the entities are checked.
    TIntegrityChecker checker(known, report, &templates);

    TQEntity door;
    door.AddAttribute("classname", "func_door");
    // Spawn flags 8 on this door are what the test ties to needsGoldKeyFound being set and
    // needsGoldKey pointing at this door.
    door.AddAttribute("spawnflags", "8");
    CheckEntity(door, checker, false);
    TQEntity light;
    light.AddAttribute("classname", "light");
    auto b = std::make_unique<TQBrush>();
    b->MakeCube();
    // "Wall" differs from the known "wall" only in case and raises no line, while the second
    // brush's "slime" does.
    b->SetAllTextures("Wall");
    light.AddBrush(b.release());
    auto neg = std::make_unique<TQBrush>();
    neg->MakeCube();
    neg->SetAllTextures("slime");
    // The report line for the unknown texture points at this second brush, index 1, and the last
    // expectation checks that.
    light.AddBrush(neg.release());
    CheckEntity(light, checker, false);
    TQEntity button;
    button.AddAttribute("classname", "func_button");
    CheckEntity(button, checker, false);
    TQEntity unknown;
    unknown.AddAttribute("classname", "monster_x");
    // monster_x has no rule in Templates, so it adds no line to the report.
    CheckEntity(unknown, checker, false);

    EXPECT_EQ(texts(report), (std::vector<std::string>{
                                 "entity \"func_door\"  requires at least one brush",
                                 "texture unknown: slime",
                                 "entity \"light\"  cannot have brushes",
                                 "entity \"func_button\"  requires at least one brush",
                                 "func_button entity has missing \"target\"",
                             }));
    EXPECT_TRUE(checker.needsGoldKeyFound);
    EXPECT_EQ(checker.needsGoldKey, &door);
    EXPECT_EQ(report[1].object, light.Brushes().GetBrush(1));
}

TEST(Vantor1Checker, GroupsAndWorldspawn)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    // Worldspawn is moved off the origin so that the worldspawn origin rule reports it.
    map.Worldspawn()->SetOrigin({1, 0, 0});
    TQGroup* room = map.Groups().First();
    for (TQBrush* b : room->Brushes())
        b->SetNegative(true);
    const std::vector<std::string> known{"a", "b", "c"};
    vantor::TCheckReport report;
    TIntegrityChecker checker(known, report, nullptr);
    CheckEntity(*map.Worldspawn(), checker, false);
    CheckGroup(*room, checker, false);
    EXPECT_EQ(texts(report), (std::vector<std::string>{"worldspawn entity must have an origin of <0,0,0>",
                                                       "group contains all negative brushes"}));
    // The player start of the new room was seen during these checks.
    EXPECT_TRUE(checker.playerStartFound);
    report.clear();
    room->SetVisible(false);
    // With the group hidden and the third argument true, the group is passed over, so the report
    // stays empty.
    CheckGroup(*room, checker, true);
    EXPECT_TRUE(report.empty());
}
