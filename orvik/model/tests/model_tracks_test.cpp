// Motion tracks: the track list, interpolation, the track file and its import into a model.
#include <gtest/gtest.h>

#include <set>

#include "orvik/model/Tracks.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// A model with a "scene" frame, the root and an object "arm" owning vertex 0, whose
// channels `animatable` may be animated.
void armModel(TMDL& model, std::initializer_list<int> animatable)
{
    // Clear comes first so the helper builds the same model whatever the TMDL held before.
    model.Clear();
    TMDLFrameGroup* scene = model.Frames->NewScene();
    scene->NewFrame()->SetName("scene");
    model.Frames->RebuildIndex();
    model.Frames->AddVertex(MakeVertex(1, 0, 0), 0);
    // The first object added under the root gets index 1, which is why the tests address the arm
    // as Objects(1) and Meshes(1).
    const int arm = model.Objects->AddObject(model.Objects->Root());
    // Making the arm own vertex 0 is what lets the interpolation and import tests see that vertex
    // follow the arm's position channel.
    model.Frames->VertexInfo(0).Owner = std::uint32_t(arm);
    model.Objects->Objects(arm)->Name = "arm";
    for (int c : animatable)
        model.Objects->Objects(arm)->SetAnimatable(c, true);
}

// A scene of n frames whose pose of object o has keys at the given frames with the given values.
TMDLFrameGroup* keyedScene(TMDL& model, int n, int o, int c, std::vector<std::pair<int, float>> keys)
{
    // Called right after armModel, this becomes scene 1, the scene the write tests reach through
    // FirstFrameOfScene(1).
    TMDLFrameGroup* scene = model.Frames->NewScene();
    // Copies of the "scene" frame: its vertices, and poses that move them.
    for (int j = 0; j < n; ++j)
        scene->NewFrame()->Assign(*model.SceneFrame());
    model.Frames->RebuildIndex();
    // Each key sets both the channel value and its key flag; a value without the flag is an
    // in-between that Interpolate overwrites, as the round-trip test shows for frame 1.
    for (auto [j, v] : keys) {
        scene->Frames(j)->Meshes(o)->SetChannel(c, v);
        scene->Frames(j)->Meshes(o)->SetKey(c, true);
    }
    return scene;
}

// Reads channel c of object o in frame j of the scene, so after Interpolate it gives the
// interpolated value.
float value(TMDLFrameGroup* scene, int j, int o, int c) { return scene->Frames(j)->Meshes(o)->Channel(c); }

} // namespace

TEST(ModelTracks, KeyStorageGrowsInBlocksOfAHundred)
{
    TTrack track;
    // Capacity grows in whole hundreds above the count: 150 keys take 200 slots and 200 keys take
    // 300, so the capacity stays above the count.
    track.SetKeyCount(150);
    EXPECT_EQ(track.KeyCapacity(), 200);
    track.Keys(149).Value = 3;
    // Shrinking the count keeps both the storage and the values in it; growing again to 200
    // reallocates, yet key 149 still reads 3.
    track.SetKeyCount(10);
    EXPECT_EQ(track.KeyCapacity(), 200);
    track.SetKeyCount(200);
    EXPECT_EQ(track.KeyCapacity(), 300);
    EXPECT_EQ(track.Keys(149).Value, 3);
}

TEST(ModelTracks, ChannelCodesComeFromTheLastTwoLowerCaseLetters)
{
    struct {
        const char* name;
        int channel;
    } cases[] = {{"arm mx", 1}, {"arm_rz", 6}, {"legsz", 9}, {"arm", 0}, {"arm MX", 0}, {"x", 0}, {"", 0}, {"rx", 4}};
    // Codes here start at 1, with 0 for no channel: mx is 1, rx 4, rz 6, sz 9. Only two lower-case
    // letters at the end count, with or without a separator before them, so "arm MX" and the
    // one-letter "x" give 0.
    for (const auto& c : cases) {
        std::string base;
        // Starting at 99 shows that a name without a channel still writes 0 rather than leaving
        // the output as it was.
        std::uint8_t channel = 99;
        ChannelOfTrackName(c.name, base, channel);
        EXPECT_EQ(channel, c.channel) << c.name;
        // The base comes back as the whole name, suffix included.
        EXPECT_EQ(base, c.name);
    }
}

TEST(ModelTracks, ValuesAreWrittenWithTwoDecimalsAtMost)
{
    struct {
        float v;
        const char* text;
    } cases[] = {{0.5f, ".5"},   {-1.25f, "-1.25"}, {2, "2"},     {0.001f, "0"},      {0, "0"},  {-0.001f, "0"},
                 {2.5f, "2.5"},  {-0.25f, "-.25"},  {1234.5f, "1234.5"}, {0.125f, ".13"}, {99.999f, "100"}};
    // Values round to two decimals (0.125 goes up to .13, 99.999 to 100), drop the leading zero
    // (.5, -.25) and trailing zeros, and anything that rounds to zero, of either sign, prints as a
    // plain 0.
    for (const auto& c : cases)
        EXPECT_EQ(FormatTrackValue(c.v), c.text) << c.v;
    // Parsing accepts the same short forms and ignores blanks around the number.
    EXPECT_FLOAT_EQ(ParseTrackValue(".5"), 0.5f);
    EXPECT_FLOAT_EQ(ParseTrackValue("-.25"), -0.25f);
    EXPECT_FLOAT_EQ(ParseTrackValue(" 3 "), 3.0f);
    // Empty text, words, a second point, a decimal comma, nan, inf and magnitudes past a float's
    // range all throw EConvertError instead of giving a non-finite value.
    for (const char* bad : {"", "abc", "1.2.3", "1,5", "nan", "inf", "1e39", "-1e39", "1e400"})
        EXPECT_THROW(ParseTrackValue(bad), EConvertError) << bad;
}

TEST(ModelTracks, CommaListsQuoteAndReadBack)
{
    // An item is quoted when it holds a blank, a quote or a comma, and quotes inside it are
    // doubled.
    EXPECT_EQ(CommaText({"arm mx", "leg", "a\"b", "c,d"}), "\"arm mx\",leg,\"a\"\"b\",\"c,d\"");
    // A lone empty item is written as two quotes, while an empty item between others stays bare,
    // and an empty list gives empty text.
    EXPECT_EQ(CommaText({""}), "\"\"");
    EXPECT_EQ(CommaText({}), "");
    EXPECT_EQ(CommaText({"a", "", "b"}), "a,,b");

    struct {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"\"arm mx\",leg,\"a\"\"b\"", {"arm mx", "leg", "a\"b"}},
        {"  a , b ,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}}, // a blank ends an unquoted item
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {"\"\"", {""}},
        {"", {}},
        {"\"open", {"open"}},
    };
    // Blanks around unquoted items are skipped, a trailing comma adds no empty item, and an
    // unclosed quote takes the rest of the text as its item.
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommaText(c.text), c.items) << c.text;

    // The writer's quoting must survive the reader for inner quotes, a lone comma and a tab.
    const std::vector<std::string> round = {"arm rx", "x", "q\"uote", ",", "tab\there"};
    EXPECT_EQ(ParseCommaText(CommaText(round)), round);
}

TEST(ModelTrackList, BuildsFromObjectsAndTrees)
{
    TMDL model;
    armModel(model, {0, 3});
    TMDLObjectList& objects = *model.Objects;
    // The hand is a child of the arm and gets index 2; the tail, added under the root, gets 3.
    const int hand = objects.AddObject(objects.Objects(1));
    objects.Objects(hand)->Name = "hand";
    objects.Objects(hand)->SetAnimatable(8, true);
    const int other = objects.AddObject(objects.Root());
    objects.Objects(other)->Name = "tail";
    objects.Objects(other)->SetAnimatable(1, true);

    TMDLTrackList list;
    // Entries follow object index order and, within an object, channel order, giving arm mx, arm
    // rx, hand sz, tail my; Channel counts from 0 here (rx is 3), unlike the codes from
    // ChannelOfTrackName.
    list.BuildFromObjects(objects);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Entries(0).Name, "arm mx");
    EXPECT_EQ(list.Entries(1).Name, "arm rx");
    EXPECT_EQ(list.Entries(1).Channel, 3);
    EXPECT_EQ(list.Entries(2).Name, "hand sz");
    EXPECT_EQ(list.Entries(2).ObjectIndex, 2u);
    EXPECT_EQ(list.Entries(3).Name, "tail my");

    // A tree list covers the object and its descendants: the arm's two tracks plus the hand's one.
    list.BuildFromObjectTree(*objects.Objects(1));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Entries(2).Name, "hand sz");
    list.BuildFromObject(*objects.Objects(other));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entries(0).ObjectIndex, 3u);

    objects.Objects(1)->Hidden = true;
    list.SkipHidden = true;
    // Hiding the arm drops only its own two tracks; the hand below it stays, leaving hand sz and
    // tail my.
    list.BuildFromObjects(objects);
    EXPECT_EQ(list.Count(), 2);

    int index = -1;
    // The lookup ignores case but needs the whole track name, so the base "tail" alone is not
    // found.
    EXPECT_TRUE(list.FindTrack("TAIL MY", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.FindTrack("tail", index));

    // Long names are cut to 16 characters, the channel's suffix kept whole.
    objects.Objects(other)->Name = "averyverylongname";
    // The 17-character name is cut to 13 so that adding " my" makes 16.
    list.BuildFromObject(*objects.Objects(other));
    EXPECT_EQ(list.Entries(0).Name, "averyverylong my");
}

TEST(ModelTrackList, NamesKeepTheirChannelAndDifferForEveryObject)
{
    TMDL model;
    armModel(model, {0});
    TMDLObjectList& objects = *model.Objects;
    // Object names as a modeller gives them: long ones sharing their first 13 characters, one
    // that a cut would turn into another object's name, the same name twice, one that differs
    // only in case, and a name whose 13th byte is inside a two-byte character.
    const char* names[] = {"abcdefghijklmn", "abcdefghijklmz", "abcdefghijklm", "arm", "ARM", "twelve_chars\xc3\xa9x"};
    // Each of the six gets all nine channels, so the list holds the arm's one track plus 54 more.
    for (const char* name : names) {
        const int o = objects.AddObject(objects.Root());
        objects.Objects(o)->Name = name;
        for (int c = 0; c < 9; ++c)
            objects.Objects(o)->SetAnimatable(c, true);
    }
    TMDLTrackList list;
    list.BuildFromObjects(objects);
    ASSERT_EQ(list.Count(), 1 + 9 * 6);
    std::set<std::string> seen;
    for (int t = 0; t < list.Count(); ++t) {
        const TTrackEntry& e = list.Entries(t);
        EXPECT_LE(e.Name.size(), 16u) << e.Name;
        EXPECT_TRUE(e.Name.ends_with(ChannelSuffixes[e.Channel])) << e.Name;
        // Names must differ even when case is ignored, because FindTrack ignores it, and each name
        // must lead back to its own entry.
        EXPECT_TRUE(seen.insert(plat::lowerCase(e.Name)).second) << "twice: " << e.Name;
        int found = -1;
        EXPECT_TRUE(list.FindTrack(e.Name, found));
        EXPECT_EQ(found, t);
    }
    // A name that fits stays as it is for the first object that has it; the others are
    // shortened to make room for a number.
    auto name = [&](int object, int c) { return list.Entries(1 + 9 * (object - 2) + c).Name; };
    // Objects 2 to 7 each fill nine entries after the arm's one, so channel c of object o sits at
    // 1 + 9*(o-2) + c.
    EXPECT_EQ(list.Entries(0).Name, "arm mx");
    // Object 4's 13-character name fits and keeps it; objects 2 and 3, whose 13-character cuts
    // equal it, become 11 characters plus ~2 and ~3, in object order.
    EXPECT_EQ(name(4, 0), "abcdefghijklm mx");
    EXPECT_EQ(name(2, 8), "abcdefghijk~2 sz");
    EXPECT_EQ(name(3, 0), "abcdefghijk~3 mx");
    // "arm" and "ARM" collide with object 1's name regardless of case, so they take the next
    // numbers, 2 and 3.
    EXPECT_EQ(name(5, 4), "arm~2 ry");
    EXPECT_EQ(name(6, 4), "ARM~3 ry");
    // The 13th byte starts a two-byte character, so the cut falls back to the 12 bytes before it.
    EXPECT_EQ(name(7, 6), "twelve_chars sx"); // the cut does not split the character

    // The tree and single-object lists name an object's tracks as the whole list does.
    TMDLTrackList one;
    // Object 3 on its own still gets its ~3 name, so the numbering depends on the whole model, not
    // on which objects the list holds.
    one.BuildFromObject(*objects.Objects(3));
    EXPECT_EQ(one.Entries(0).Name, name(3, 0));
    one.BuildFromObjectTree(*objects.Root());
    ASSERT_EQ(one.Count(), list.Count());
    for (int t = 0; t < list.Count(); ++t)
        EXPECT_EQ(one.Entries(t).Name, list.Entries(t).Name);
}

TEST(ModelTrackList, ContainerHandsOutCopiesAndRefusesInsertion)
{
    TMDL model; // registers the container's class
    TTrackContainer c;
    // Capacity grows in blocks of 16: 3 entries take 16, 17 take 32, and Clear brings it back to
    // 0.
    c.SetCount(3);
    EXPECT_EQ(c.Capacity(), 16);
    c.Entries(1).Name = "leg rx";
    // At hands out a TTrackEntry made from slot 1, reached by a cast from the container's generic
    // item pointer.
    auto* copy = static_cast<TTrackEntry*>(c.At(1));
    EXPECT_EQ(copy->Name, "leg rx");
    copy->Name = "changed"; // a copy: the stored entry stays
    EXPECT_EQ(c.Entries(1).Name, "leg rx");
    EXPECT_EQ(c.GetString(1), "leg rx");
    TTrackEntry e;
    e.Name = "put";
    // PutItem overwrites slot 2 with the given entry's name, while InsertAt is refused with an
    // Exception.
    c.PutItem(2, &e);
    EXPECT_EQ(c.Entries(2).Name, "put");
    EXPECT_THROW(c.InsertAt(0, &e), Exception);
    // Growing past 16 adds blank entries.
    c.SetCount(17);
    EXPECT_EQ(c.Capacity(), 32);
    EXPECT_EQ(c.Entries(16).Name, "");
    // Streamed by value and re-created by class name; a cut stream fails cleanly.
    TMemoryStream mem;
    {
        // Each filter sits in its own block, so the writer is finished before the stream is
        // rewound and read.
        TFilter f(&mem);
        f.WriteObject(c);
    }
    mem.SetPosition(0);
    {
        TFilter f(&mem);
        // ReadObject creates the container from its streamed class name, which the TMDL at the top
        // registered.
        std::unique_ptr<TStreamable> obj(f.ReadObject());
        auto* back = dynamic_cast<TTrackContainer*>(obj.get());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->Count(), 17);
        EXPECT_EQ(back->Entries(1).Name, "leg rx");
        EXPECT_EQ(back->Entries(2).Name, "put");
    }
    // Dropping the last 3 bytes must end in EReadError, not in a partial object.
    std::vector<std::uint8_t> cut(mem.Data().begin(), mem.Data().end() - 3);
    TMemoryStream cutStream(cut);
    TFilter fc(&cutStream);
    EXPECT_THROW(delete fc.ReadObject(), EReadError);

    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Capacity(), 0);
}

TEST(ModelTrackList, InterpolationIsLinearBetweenKeysAndWrapsAround)
{
    TMDL model;
    armModel(model, {0});
    const int c = 0;
    // Keys at frame 2 (10) and frame 5 (40) across 8 frames: each of the 3 steps between them adds
    // 10.
    TMDLFrameGroup* scene = keyedScene(model, 8, 1, c, {{2, 10}, {5, 40}});
    TMDLTrackList list;
    list.BuildFromObjects(*model.Objects);
    ASSERT_EQ(list.Count(), 1);
    list.Interpolate(*scene, 0, 0);
    EXPECT_FLOAT_EQ(value(scene, 3, 1, c), 20);
    EXPECT_FLOAT_EQ(value(scene, 4, 1, c), 30);
    EXPECT_FLOAT_EQ(value(scene, 5, 1, c), 40);
    // From frame 5 back round to frame 2 in 5 steps of -6.
    EXPECT_NEAR(value(scene, 6, 1, c), 34, 1e-4);
    EXPECT_NEAR(value(scene, 7, 1, c), 28, 1e-4);
    EXPECT_NEAR(value(scene, 0, 1, c), 22, 1e-4);
    EXPECT_NEAR(value(scene, 1, 1, c), 16, 1e-4);
    // The owned vertex follows the channel (x moves with the position channel).
    const int flat = model.Frames->IndexOfFrame(scene->Frames(3));
    // Vertex 0 starts at x = 1, and the arm's mx channel is 20 at frame 3.
    EXPECT_NEAR(model.Frames->Frames(flat)->Vertex(0).x, 1 + 20, 1e-3);
}

TEST(ModelTrackList, OneKeyNoKeyAndOneFrame)
{
    TMDL model;
    armModel(model, {4});
    TMDLTrackList list;
    list.BuildFromObjects(*model.Objects);

    TMDLFrameGroup* one = keyedScene(model, 5, 1, 4, {{3, 12}});
    // A single key spreads its value, 12, to every frame, both before and after it.
    list.Interpolate(*one, 0, 0);
    for (int j = 0; j < 5; ++j)
        EXPECT_FLOAT_EQ(value(one, j, 1, 4), 12);

    TMDLFrameGroup* none = keyedScene(model, 4, 1, 4, {});
    // Frame 3, the last, gets a value but no key flag.
    none->Frames(3)->Meshes(1)->SetChannel(4, 7);
    // With no key at all, every frame takes the 7 set on the last frame.
    list.Interpolate(*none, 0, 0);
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(value(none, j, 1, 4), 7);

    TMDLFrameGroup* single = keyedScene(model, 1, 1, 4, {});
    single->Frames(0)->Meshes(1)->SetChannel(4, 3);
    // A one-frame scene keeps its own value.
    list.Interpolate(*single, 0, 0);
    EXPECT_FLOAT_EQ(value(single, 0, 1, 4), 3);
}

TEST(ModelTrackFile, ReadsTheLayoutAndRefusesOtherFiles)
{
    testsupport::TempDir dir;
    TTrackFiler& filer = *TTrackFiler::Instance();
    // The import filter lists the .jtr pattern, and extensions match regardless of case.
    EXPECT_NE(filer.ImportFilter().find("Mirel (*.jtr)|*.jtr"), std::string::npos);
    EXPECT_TRUE(filer.IsKnownExtension("JTR"));

    // Layout: a tag line, a line of comma names, the frame count, then two lines per track, values
    // first and flags second, each starting with the track's name. Lines may end in CRLF or in a
    // bare LF, and the tag matches regardless of case.
    testsupport::writeText(dir / "a.jtr", "mrlj\r\n\"arm rx\",leg\r\n3\r\n\"arm rx\",1,.5,-2\r\n\"arm rx\",K,T,K\r\n"
                                          "leg,0,0,0\nleg,T,T,X\n");
    filer.ImportByFileName((dir / "a.jtr").string());
    EXPECT_EQ(filer.FrameCount, 3u);
    ASSERT_EQ(filer.TrackCount(), 2);
    const TTrack& arm = *filer.Tracks(0);
    EXPECT_EQ(arm.Name, "arm rx");
    // The filer's Channel is the code taken from the track name, so rx gives 4 and the bare "leg"
    // gives 0.
    EXPECT_EQ(arm.Channel, 4);
    ASSERT_EQ(arm.KeyCount(), 3);
    EXPECT_EQ(arm.Keys(1).Frame, 1u);
    EXPECT_FLOAT_EQ(arm.Keys(1).Value, 0.5f);
    // "K" marks a key (1) and "T" an in-between (0).
    EXPECT_EQ(arm.Keys(0).KeyFlag, 1u);
    EXPECT_EQ(arm.Keys(1).KeyFlag, 0u);
    EXPECT_EQ(filer.Tracks(1)->Channel, 0);
    EXPECT_EQ(filer.Tracks(1)->Keys(2).KeyFlag, 1u); // anything but "T" is a key

    // Zero frames: tracks without keys; a missing count reads as 0.
    testsupport::writeText(dir / "z.jtr", "MRLJ\r\nx\r\nnot a number\r\nx\r\nx\r\n\r\n\r\n");
    // The pair of "x" lines still forms one track with no keys, and the trailing blank lines add
    // no track.
    filer.ImportByFileName((dir / "z.jtr").string());
    EXPECT_EQ(filer.FrameCount, 0u);
    ASSERT_EQ(filer.TrackCount(), 1);
    EXPECT_EQ(filer.Tracks(0)->KeyCount(), 0);

    testsupport::writeText(dir / "bad.jtr", "MRLX\r\n");
    try {
        filer.ImportByFileName((dir / "bad.jtr").string());
        FAIL();
    } catch (const EImpExpError& e) {
        EXPECT_STREQ(e.what(), "Not a valid track file");
    }
    // A refused file also leaves nothing of the previous import's tracks.
    EXPECT_EQ(filer.TrackCount(), 0);
    testsupport::writeText(dir / "empty.jtr", "");
    // An empty file is refused the same way.
    EXPECT_THROW(filer.ImportByFileName((dir / "empty.jtr").string()), EImpExpError);

    // Short lines and bad numbers fail; the tracks before stay. A huge count is refused
    // by the lines' own length, not by allocating for it.
    testsupport::writeText(dir / "short.jtr", "MRLJ\r\na,b\r\n2\r\na,1,2\r\na,K,K\r\nb,1\r\nb,K\r\n");
    // Track b's lines hold one value against a count of 2, which throws EListError; track a, read
    // before it, stays.
    EXPECT_THROW(filer.ImportByFileName((dir / "short.jtr").string()), EListError);
    EXPECT_EQ(filer.TrackCount(), 1);
    testsupport::writeText(dir / "num.jtr", "MRLJ\r\na\r\n1\r\na,x\r\na,K\r\n");
    EXPECT_THROW(filer.ImportByFileName((dir / "num.jtr").string()), EConvertError);
    // A count of two billion meets a line of one value and fails on that line's length.
    testsupport::writeText(dir / "huge.jtr", "MRLJ\r\na\r\n2000000000\r\na,1\r\na,K\r\n");
    EXPECT_THROW(filer.ImportByFileName((dir / "huge.jtr").string()), EListError);
}

TEST(ModelTrackFile, DamagedFilesGiveErrorsNeverCrashes)
{
    testsupport::TempDir dir;
    TTrackFiler& filer = *TTrackFiler::Instance();
    const std::string good = "MRLJ\r\n\"arm mx\",\"arm rz\"\r\n3\r\n\"arm mx\",1,.5,-2\r\n\"arm mx\",K,T,K\r\n"
                             "\"arm rz\",0,0,0\r\n\"arm rz\",T,T,T\r\n";
    // A fixed seed makes the same 300 damaged files on every run.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    const std::string file = (dir / "d.jtr").string();
    for (int round = 0; round < 300; ++round) {
        std::string text = good;
        // Each file gets one to six edits: a byte overwritten at random, 1 to 5 bytes erased, or
        // the text cut at a point.
        const int edits = 1 + int(next() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = next() % text.size();
            switch (next() % 3) {
            case 0: text[at] = char(next() & 0xFF); break;
            case 1: text.erase(at, 1 + next() % 5); break;
            default: text = text.substr(0, at); break;
            }
            // The text is never left empty, because the next edit takes a position modulo its
            // size.
            if (text.empty())
                text = "M";
        }
        testsupport::writeText(file, text);
        try {
            // Any import that succeeds must give every track exactly FrameCount keys; failures may
            // throw any Exception but must not crash.
            filer.ImportByFileName(file);
            for (int i = 0; i < filer.TrackCount(); ++i)
                EXPECT_EQ(filer.Tracks(i)->KeyCount(), int(filer.FrameCount));
        } catch (const Exception&) {
        }
    }
}

TEST(ModelTrackFile, WriteAndImportRoundTrip)
{
    testsupport::TempDir dir;
    TMDL model;
    armModel(model, {0, 5});
    model.Objects->Objects(1)->Name = "averylongname"; // 13 characters: the track names just fit in 16
    // A scene of 4 frames to export.
    TMDLFrameGroup* scene = keyedScene(model, 4, 1, 0, {{0, 0.5f}, {2, -1.25f}});
    // Frame 1 gets 2 without a key flag, and rz at frame 3 gets 0.001, which is written as 0.
    scene->Frames(1)->Meshes(1)->SetChannel(0, 2);
    scene->Frames(3)->Meshes(1)->SetChannel(5, 0.001f);
    const int first = model.Frames->FirstFrameOfScene(1);
    const std::string file = (dir / "Walk.Cycle.jtr").string();
    // Writes the 4 frames starting at the first frame of scene 1, the keyed scene.
    WriteTrackFile(model, file, first, 4);

    const std::string text = testsupport::readText(file);
    // Only the animatable channels mx and rz are written; unflagged frames carry "T" and their
    // values as they stand, and every name is quoted because it holds a blank.
    EXPECT_EQ(text, "MRLJ\r\n"
                    "\"averylongname mx\",\"averylongname rz\"\r\n"
                    "4\r\n"
                    "\"averylongname mx\",.5,2,-1.25,0\r\n"
                    "\"averylongname mx\",K,T,K,T\r\n"
                    "\"averylongname rz\",0,0,0,0\r\n"
                    "\"averylongname rz\",T,T,T,T\r\n");

    // Read back into the model as a new scene, named after the file.
    plat::ScriptedPrompts prompts;
    // Every track matches a channel of the model, so no question is asked.
    ASSERT_TRUE(ImportTrackFile(model, file, &prompts));
    EXPECT_TRUE(prompts.asked.empty());
    // Scene 0 holds "scene", scene 1 is the exported one and scene 2 is the import.
    ASSERT_EQ(model.Frames->SceneCount(), 3);
    TMDLFrameGroup* added = model.Frames->Scenes(2);
    ASSERT_EQ(added->Count(), 4);
    // The new frames are named from the file name up to its first dot, in lower case:
    // Walk.Cycle.jtr gives walk.
    EXPECT_EQ(added->Frames(0)->GetName(), "walk");
    EXPECT_FLOAT_EQ(value(added, 0, 1, 0), 0.5f);
    EXPECT_FLOAT_EQ(value(added, 2, 1, 0), -1.25f);
    EXPECT_TRUE(added->Frames(2)->Meshes(1)->IsKey(0));
    // Frame 1 came back flagged T, so it is not a key; interpolation places it midway between 0.5
    // and -1.25, at -0.375.
    EXPECT_FALSE(added->Frames(1)->Meshes(1)->IsKey(0));
    // Frame 1 was an in-between value: the interpolation replaces it.
    EXPECT_FLOAT_EQ(value(added, 1, 1, 0), (0.5f - 1.25f) / 2);
    // The vertex of the arm moved with its channel in the new frames.
    const int flat = model.Frames->IndexOfFrame(added->Frames(2));
    // Vertex 0 at x = 1 plus the key value -1.25 gives -0.25.
    EXPECT_NEAR(model.Frames->Frames(flat)->Vertex(0).x, 1 - 1.25f, 1e-4);
}

TEST(ModelTrackFile, LongObjectNamesReadBackOntoTheirOwnChannels)
{
    testsupport::TempDir dir;
    TMDL model;
    armModel(model, {0, 1, 2});
    model.Objects->Objects(1)->Name = "abcdefghijklmn"; // 14 characters
    const int twin = model.Objects->AddObject(model.Objects->Root());
    // Both names cut to the same 13 characters; the first object keeps abcdefghijklm and the twin
    // becomes abcdefghijk~2.
    model.Objects->Objects(twin)->Name = "abcdefghijklmnop"; // the same first 13
    model.Objects->Objects(twin)->SetAnimatable(0, true);
    TMDLFrameGroup* scene = keyedScene(model, 2, 1, 0, {{0, 0.5f}});
    for (int j = 0; j < 2; ++j) {
        scene->Frames(j)->Meshes(1)->SetChannel(1, 1.25f);
        scene->Frames(j)->Meshes(1)->SetChannel(2, 2);
        scene->Frames(j)->Meshes(twin)->SetChannel(0, -3);
    }
    const std::string file = (dir / "long.jtr").string();
    WriteTrackFile(model, file, model.Frames->FirstFrameOfScene(1), 2);

    // Every line names a track of its own (checked on the file's text, not through the reader).
    const std::string text = testsupport::readText(file);
    std::set<std::string> lineNames;
    // Skips the tag, name-list and count lines; from there on, even lines are value lines whose
    // first field is the track name.
    std::size_t at = text.find("\r\n", text.find("\r\n", text.find("\r\n") + 2) + 2) + 2;
    for (int line = 0; at < text.size(); ++line) {
        const std::size_t end = text.find("\r\n", at);
        const std::string row = text.substr(at, end - at);
        at = end + 2;
        if (line % 2 == 0) {
            EXPECT_TRUE(lineNames.insert(row.substr(0, row.find(','))).second) << row;
        }
    }
    EXPECT_EQ(lineNames, (std::set<std::string>{"\"abcdefghijklm mx\"", "\"abcdefghijklm my\"",
                                                 "\"abcdefghijklm mz\"", "\"abcdefghijk~2 mx\""}));

    // Each value goes back onto its own object and channel, so the twin's -3 does not land on
    // object 1's mx.
    ASSERT_TRUE(ImportTrackFile(model, file, nullptr));
    TMDLFrameGroup* added = model.Frames->Scenes(model.Frames->SceneCount() - 1);
    ASSERT_EQ(added->Count(), 2);
    EXPECT_FLOAT_EQ(value(added, 0, 1, 0), 0.5f);
    EXPECT_FLOAT_EQ(value(added, 0, 1, 1), 1.25f);
    EXPECT_FLOAT_EQ(value(added, 0, 1, 2), 2);
    EXPECT_FLOAT_EQ(value(added, 0, twin, 0), -3);
}

TEST(ModelTrackFile, TwoTracksOfOneNameAreRefused)
{
    testsupport::TempDir dir;
    TMDL model;
    armModel(model, {0, 1});
    // As written before track names kept their channel: both channels' tracks under one name.
    const std::string file = (dir / "twice.jtr").string();
    // Tracks take the names on their own lines; "arm mx" and "ARM MX" differ only in case, are
    // refused as one name, and the error quotes the second spelling.
    testsupport::writeText(file, "MRLJ\r\n\"arm m\",\"arm m\"\r\n1\r\n\"arm mx\",1\r\n\"arm mx\",K\r\n"
                                 "\"ARM MX\",2\r\n\"ARM MX\",K\r\n");
    try {
        ImportTrackFile(model, file, nullptr);
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "The track file holds two tracks named \"ARM MX\"");
    }
    // The refusal adds no scene.
    EXPECT_EQ(model.Frames->SceneCount(), 1);
}

TEST(ModelTrackFile, ImportRefusalsLeaveTheScenesAlone)
{
    testsupport::TempDir dir;
    TMDL model;
    armModel(model, {0});
    const std::string unknown = (dir / "u.jtr").string();
    // Track "leg mx" matches no object, so the whole import fails.
    testsupport::writeText(unknown, "MRLJ\r\nx\r\n2\r\n\"leg mx\",1,2\r\n\"leg mx\",K,K\r\n");
    plat::ScriptedPrompts prompts;
    try {
        ImportTrackFile(model, unknown, &prompts);
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "No matching pivots found for tracks in the imported file");
    }
    EXPECT_EQ(model.Frames->SceneCount(), 1);

    // A value past what a float holds is refused with its line, not stored as infinity.
    const std::string huge = (dir / "h.jtr").string();
    // 1e39 sits on the file's fourth line, which the message names.
    testsupport::writeText(huge, "MRLJ\r\nx\r\n2\r\n\"arm mx\",1,1e39\r\n\"arm mx\",K,K\r\n");
    try {
        ImportTrackFile(model, huge, &prompts);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Line 4: '1e39' is not a valid floating point value");
    }
    EXPECT_EQ(model.Frames->SceneCount(), 1);

    // Some tracks unknown: the user is asked; No changes nothing.
    const std::string some = (dir / "s.jtr").string();
    testsupport::writeText(some, "MRLJ\r\nx\r\n2\r\n\"ARM MX\",1,2\r\n\"ARM MX\",K,K\r\n\"leg mx\",1,2\r\n"
                                 "\"leg mx\",K,K\r\n");
    // One of two tracks is unmatched, so a Yes/No question is asked; No returns false and adds
    // nothing.
    prompts.answers = {plat::PromptAnswer::No};
    EXPECT_FALSE(ImportTrackFile(model, some, &prompts));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Could not locate pivots in the model for 1 out of 2 tracks, import anyway ?");
    EXPECT_EQ(prompts.asked[0].buttons, plat::PromptButtons::YesNo);
    EXPECT_EQ(model.Frames->SceneCount(), 1);
    prompts.answers = {plat::PromptAnswer::Yes};
    // With Yes the scene is added, and "ARM MX" fills the arm's mx channel regardless of case.
    EXPECT_TRUE(ImportTrackFile(model, some, &prompts));
    ASSERT_EQ(model.Frames->SceneCount(), 2);
    EXPECT_FLOAT_EQ(value(model.Frames->Scenes(1), 1, 1, 0), 2); // "ARM MX" matched "arm mx"

    // A file of no frames adds no empty scene; nor does one that would pass the frame limit.
    const std::string empty = (dir / "e.jtr").string();
    testsupport::writeText(empty, "MRLJ\r\n\"arm mx\"\r\n0\r\n\"arm mx\"\r\n\"arm mx\"\r\n");
    // A count of 0 is refused with EMDLError instead of adding an empty scene.
    EXPECT_THROW(ImportTrackFile(model, empty, nullptr), EMDLError);
    EXPECT_EQ(model.Frames->SceneCount(), 2);
    // 700 frames on top of the frames the model already holds pass the limit of 667, so the import
    // is refused whole.
    std::string many = "MRLJ\r\n\"arm mx\"\r\n700\r\n\"arm mx\"";
    for (int i = 0; i < 700; ++i)
        many += ",1";
    many += "\r\n\"arm mx\"";
    for (int i = 0; i < 700; ++i)
        many += ",K";
    testsupport::writeText(dir / "many.jtr", many + "\r\n");
    try {
        ImportTrackFile(model, (dir / "many.jtr").string(), nullptr);
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "Frame limit of 667 reached");
    }
    EXPECT_EQ(model.Frames->SceneCount(), 2);

    // Without a "scene" frame.
    model.Frames->Frames(0)->SetName("base");
    // With frame 0 renamed, even s.jtr, which imported above, now fails.
    try {
        ImportTrackFile(model, some, nullptr);
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "No baseframe named \"scene\" found in the model");
    }
    EXPECT_EQ(model.Frames->SceneCount(), 2);
}
