// The UI probe: a script runs end to end in its own process, a bad line stops it with its
// number, and in-process the commands drive fingers, the clock, the queue and alerts.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "support/TestPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/UIDialogContainer.h"

namespace {

// These tests reach the probe by two routes. The executable tests write a script, run the probe as
// a child process through RunProbe, and judge the exit status, the captured output and the files
// left in the test's temporary folder, so that folder has to live until the last check. The
// in-process tests hold a CUiProbe and give it one command at a time, which lets them look at live
// views, the clock and the main queue between commands. There a failed command returns false and
// puts its reason in error, without the line number that a script run puts in front.
struct SRun {
    // Stays -1 when there is no exit code to report, which no test here accepts as a result.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the probe on the script in a process whose folders are all inside the temporary folder.
SRun RunProbe(const testsupport::TempFolder& folder, const std::string& script, const std::string& args = "") {
    // Written even when args replaces the script's path, so a caller's args can still name
    // script.txt, as the dump test does, or leave it unread, as the --help run does.
    testsupport::WriteTextFile(folder.File("script.txt"), script);
    // The empty assignments override whatever the caller's environment holds for these variables.
    // Paths are in single quotes so that a space does not split them, while args goes in bare: a
    // caller may pass several words or a shell redirection such as 3>>'log.txt' and has to quote
    // its own paths.
    const std::string command = "env HOME='" + folder.File("home") + "' MIROVEL_APP_GROUP_DIR= MIROVEL_LIBRARY_DIR= " +
                                "MIROVEL_CACHES_DIR= MIROVEL_TMP_DIR= '" + testpaths::UiExecutable() + "' " +
                                (args.empty() ? "'" + folder.File("script.txt") + "'" : args) + " >'" +
                                folder.File("out.txt") + "' 2>'" + folder.File("err.txt") + "'";
    SRun run;
    // This waits for the shell to end, so both output files are complete before they are read
    // below.
    const int raw = std::system(command.c_str());
    // The raw value is a wait status, not the exit code, and must be unpacked before a test can
    // compare it with 0 or 1. If system itself fails it returns -1, which does not count as a
    // normal exit, so status becomes -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = testsupport::ReadTextFile(folder.File("out.txt"));
    run.err = testsupport::ReadTextFile(folder.File("err.txt"));
    return run;
}

// One script goes through drawing, parameters, fingers, time, the queue and the dump, and its
// effects are then checked from the outside.
TEST(ProbeExecutable, RunsAScriptEndToEnd) {
    testsupport::TempFolder folder;
    testsupport::WriteTextFile(folder.File("panel.rows"),
                               "color Back 0 0 255 255\n"
                               "image knob 2_knob_big.png 128\n"
                               "UIView 0,0,120,80 color=Back name=_panel\n"
                               "  UIView 20,5,90,70\n"
                               "    UIImageView 10,10,42,42 image=knob index=127 tag=o1a1\n");
    const SRun run = RunProbe(folder,
                              "# a panel with a knob\n"
                              "root 120 80 2\n"
                              "rows panel.rows\n"
                              "set o1a1 0.25\n"
                              "get o1a1\n"
                              "tap 30 30\n"
                              "drag 10 10 100 10 0.2\n"
                              "down 3 5 5\n"
                              "move 3 6 6\n"
                              "up 3 6 6\n"
                              "tick 0.5\n"
                              "drain\n"
                              "png all.png\n"
                              "png panel.png _panel\n"
                              "dump tree.json\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "o1a1 0.25\n");
    EXPECT_EQ(run.err, "");
    // The script names its files without a folder and RunProbe does not change directory, so
    // finding them here also shows that such names are taken from the script's own folder.
    CGImageRef all = CGImageCreateWithPNGFile(folder.File("all.png"));
    ASSERT_TRUE(all);
    // The picture is in pixels and the root in points: 120 by 80 points at scale 2 give 240 by
    // 160.
    EXPECT_EQ(all->width(), 240);
    EXPECT_EQ(all->height(), 160);
    // Pixel (2, 2) is point (1, 1), left of and above the inner view that begins at (20, 5), so
    // the panel's own blue must show there.
    EXPECT_TRUE(uitest::IsColor(all->pixelAt(2, 2), 0, 0, 255));
    EXPECT_TRUE(std::filesystem::exists(folder.File("panel.png")));
    const std::string json = testsupport::ReadTextFile(folder.File("tree.json"));
    // Frames in the dump are in root coordinates: the picture at (10, 10) in a view at (20, 5) is
    // listed at (30, 15). The picture also stays at its row's index 127 although the script set
    // the parameter of the same tag to 0.25.
    for (const char* field :
         {"\"views\":", "\"class\": \"UIWindow\"", "\"class\": \"UIView\"", "\"name\": \"_panel\"",
          "\"frame\": [30, 15, 42, 42]", "\"tag\": \"o1a1\"", "\"image_frame\": 127", "\"value\": null",
          "\"redraws\": ", "\"hidden\": false", "\"children\": [", "\"log\": [\n  \"addView:withName: _panel\"\n]"}) {
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    }
}

TEST(ProbeExecutable, ModulationSourceDropsOnAKnobBuiltFromRows) {
    testsupport::TempFolder folder;
    testsupport::WriteTextFile(folder.File("knobs.rows"),
                               "image knob knob_big.png 128\n"
                               "image handle 2_slider_knob.png 1\n"
                               "image lfo 2_btn_lfo_1.png 2\n"
                               "UIKnobControl 30,30,48,48 image=knob tag=o1a1 name=_pan\n"
                               "UISliderControl 150,20,25,130 handle=handle tag=o2vl\n"
                               "UIModulationAmountKnob 100,38,32,32 image=knob tag=MMA0\n"
                               "UIModulationSourceButton 30,150,90,33 image=lfo source=13\n");
    // The source's picture (180 by 66) is lifted, moved with its corner onto the knob and
    // dropped; then the knob is dragged. The controls leave before the controller at the end.
    const SRun run = RunProbe(folder,
                              "root 240 240\n"
                              "rows knobs.rows\n"
                              "down 1 45 165\n"
                              "tick 0.25\n"
                              "move 1 50 110\n"
                              "move 1 54 110\n"
                              "up 1 54 110\n"
                              "drag 54 80 54 70 0.5\n"
                              "dump tree.json\n");
    // The status covers the probe's shutdown as well, so a crash while the controls are being
    // destroyed fails here even if the dump was already written.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string json = testsupport::ReadTextFile(folder.File("tree.json"));
    // The log entry is searched for with the blank after 13, so a longer number that begins with
    // 13 cannot pass for the source of the row.
    for (const char* field :
         {"\"class\": \"UIKnobControl\"", "\"class\": \"UISliderControl\"", "\"class\": \"UIModulationAmountKnob\"",
          "\"class\": \"UIModulationSourceButton\"", "\"onModulationSourceDragged:ParameterId: 13 ",
          "\"beginEdit: o1a1\"", "\"endEdit: o1a1\""}) {
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    }
}

TEST(ProbeExecutable, BadLineStopsTheScriptWithItsNumberAndReason) {
    struct Case {
        // The text the error output has to begin with; anything may follow it.
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"root 100 100\n\nwiggle 1 2\npng never.png\n",
         "3: unknown command \"wiggle\" (mirovel-ui --help lists them)\n"},
        {"tap 1 1\n", "1: no root view yet (root W H [SCALE] or editor W H comes first)\n"},
        {"editor 1024\n", "1: expected: editor W H [SCREEN_W SCREEN_H]\n"},
        {"editor 1024 0\n", "1: the view and the screen are 1 to 8192 points wide and high\n"},
        {"editor 1024 768 wide 768\n", "1: \"wide\" is not a number\n"},
        {"root 100 100 3\n", "1: the screen scale is 1 or 2\n"},
        {"root 100 100\nup 1 5 5\n", "2: finger 1 is not down\n"},
        {"root 100 100\ndown 1 5 5\ndown 1 6 6\n", "3: finger 1 is already down\n"},
        {"root 100 100\ntick soon\n", "2: \"soon\" is not a number\n"},
        {"root 100 100\nget zzzz\n", "2: no parameter has the tag \"zzzz\"\n"},
        {"root 100 100\nrows missing.rows\n", "2: "},
        {"root 100 100\nanswer OK\n", "2: no alert is open\n"},
        {"root 100 100\npng x.png _nobody\n", "2: no view is named \"_nobody\"\n"},
        {"root 100 100\nset o1a1\n", "2: expected: set TAG VALUE\n"},
        {"root 100 100\nshow FileDialog -1 -1\n",
         "2: show opens a dialog of the editor or of the skin (editor W H or skin CLASS comes first)\n"},
        {"skin MrvIPadBlueAU\nshow AboutDialog -1 -1\n",
         "2: skins/MrvIPadBlueAU.rows: no dialog named \"AboutDialog\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testsupport::TempFolder folder;
        const SRun run = RunProbe(folder, c.script);
        EXPECT_EQ(run.status, 1);
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this is a prefix test.
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        // In the first case the png command comes right after the bad line, so a file here would
        // mean that the script went on past its error.
        EXPECT_FALSE(std::filesystem::exists(folder.File("never.png")));
    }
}

TEST(ProbeExecutable, HelpDocumentsEveryCommandAndStandardInputRuns) {
    testsupport::TempFolder folder;
    // The option takes the place of the script path in the command line, so the empty script is
    // not passed to the probe.
    const SRun help = RunProbe(folder, "", "--help");
    ASSERT_EQ(help.status, 0);
    for (const char* command : {"root W H [SCALE]", "editor W H [SCREEN_W SCREEN_H]", "skin CLASS [SCALE]", "rows FILE",
                                "dialog FILE NAME X Y [modal]", "show NAME X Y [modal]", "down ID X Y", "move ID X Y",
                                "up ID X Y", "tap X Y", "drag X1 Y1 X2 Y2 SECONDS", "tick SECONDS", "drain",
                                "set TAG VALUE", "get TAG", "answer BUTTON", "png FILE [VIEWNAME]", "dump FILE"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    testsupport::WriteTextFile(folder.File("in.txt"), "root 10 10\nget o1a1\n");
    // The dash makes the probe read its script from standard input, and the shell connects in.txt
    // to it because args is pasted into the command unquoted.
    const SRun piped = RunProbe(folder, "", "- <'" + folder.File("in.txt") + "'");
    EXPECT_EQ(piped.status, 0) << piped.err;
    // No command has set the parameter, so the test asks for the tag and leaves the value open.
    EXPECT_EQ(piped.out.rfind("o1a1 ", 0), 0u);
}

// A dump into standard output or another descriptor the shell handed on (3>>log.txt) goes in
// where the descriptor stands: after what the probe printed before, and after what a log held.
TEST(ProbeExecutable, ADumpIntoAnOpenDescriptorFollowsWhatItsFileHeld) {
    testsupport::TempFolder folder;
    const std::string before = "first line\nsecond line\n";
    testsupport::WriteTextFile(folder.File("log.txt"), before);
    // Both descriptors lead to regular files here. On Linux, opening /dev/stdout by name opens
    // such a file anew at offset 0, so a dump written that way would land on top of the o1a1 line.
    // Descriptor 3 is opened for appending to a log that already has two lines.
    const SRun run = RunProbe(folder, "root 40 30\nget o1a1\ndump /dev/stdout\ndump /dev/fd/3\n",
                              "'" + folder.File("script.txt") + "' 3>>'" + folder.File("log.txt") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The dump begins after the first newline, the one that ends the line printed by get.
    const size_t cut = run.out.find('\n') + 1;
    EXPECT_EQ(run.out.rfind("o1a1 ", 0), 0u) << run.out;
    const std::string dump = run.out.substr(cut);
    // The parser takes the whole remainder as one document and throws if other text is mixed into
    // it.
    EXPECT_EQ(nlohmann::json::parse(dump)["views"]["class"], "UIWindow");
    // Nothing changes between the two dump commands, so the log must hold its old lines followed
    // by exactly the text that went to standard output.
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("log.txt")), before + dump);
}

TEST(ProbeExecutable, TheEditorCommandShowsTheSkinTheFitRulePicksAndDrivesTheRealEditor) {
    struct Case {
        const char* command;
        const char* skin;
        // The index and the scale are kept as text because they are pasted into the JSON fragment
        // searched for below, so they must be spelled as the dump prints them.
        const char* index;
        const char* scale;
        int width, height;
    };
    // The first two numbers of a command are the view's size, the next two the screen's. The last
    // two columns are the expected size of the picture, which follows the view and not the skin's
    // scale: the view of 1366 by 600 gives 1366 by 600 pixels although its skin is scaled by
    // 0.993378.
    const Case cases[] = {
        {"editor 1024 768", "MrvIPadBlueAU2", "1", "1", 1024, 768},  // the device model's screen
        {"editor 1024 335 1024 768", "MrvIPadBlueAU", "0", "1", 1024, 335},
        {"editor 1024 670 1024 768", "MrvIPadBlueAU2", "1", "1", 1024, 670},  // its design size
        {"editor 1366 600 1366 1024", "MrvIPadBlueProAU5", "5", "0.993378", 1366, 600},
        {"editor 1024 300", "MrvIPadBlueProAU6", "2", "0.847458", 1024, 300},  // the aspect fallback
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        testsupport::TempFolder folder;
        testsupport::WriteTextFile(folder.File("knob.rows"),
                                   "image knob 2_knob_big.png 128\n"
                                   "UIImageView 10,10,42,42 image=knob name=_knob tag=o1a1\n");
        // The extra rows are added to the running editor, so the set and get lines and the named
        // picture work on a control whose place and tag the test knows.
        const SRun run = RunProbe(folder, std::string(c.command) +
                                              "\nrows knob.rows\nset o1a1 0.5\nget o1a1\ntick 0.1\n"
                                              "png editor.png\npng knob.png _knob\ndump tree.json\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "o1a1 0.5\n");
        const std::string json = testsupport::ReadTextFile(folder.File("tree.json"));
        // For the second case this becomes "skin": {"name": "MrvIPadBlueAU", "index": 0, "scale":
        // 1}. The closing quote after the name keeps MrvIPadBlueAU from matching MrvIPadBlueAU2.
        const std::string skin = std::string("\"skin\": {\"name\": \"") + c.skin + "\", \"index\": " + c.index +
                                 ", \"scale\": " + c.scale + "}";
        EXPECT_NE(json.find(skin), std::string::npos) << json.substr(json.rfind("\"skin\""));
        EXPECT_NE(json.find("\"class\": \"UIFrame\""), std::string::npos);
        CGImageRef picture = CGImageCreateWithPNGFile(folder.File("editor.png"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->height(), c.height);
        EXPECT_TRUE(std::filesystem::exists(folder.File("knob.png")));
    }
}

TEST(ProbeExecutable, ShowOpensADialogOfTheEditorsSkin) {
    testsupport::TempFolder folder;
    const SRun run = RunProbe(folder,
                              "editor 1024 335 1024 768\nshow FileDialog -1 -1 modal\ntick 0.6\n"
                              "dump tree.json\nshow FileDialog 0 0 wide\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("5: expected: show NAME X Y [modal]\n", 0), 0u) << run.err;
    const std::string json = testsupport::ReadTextFile(folder.File("tree.json"));
    // Position -1 -1 centres the dialog in the view, not on the screen: (1024 - 450) / 2 = 287 and
    // (335 - 300) / 2 = 17.5.
    EXPECT_NE(json.find("\"class\": \"UIDialogContainer\", \"name\": null, \"frame\": [287, 17.5, 450, 300]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"class\": \"UIFileFolderListbox\""), std::string::npos);
    const SRun missing = RunProbe(folder, "editor 1024 335 1024 768\nshow AboutDialog -1 -1\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("2: the editor's skin has no dialog \"AboutDialog\"\n", 0), 0u) << missing.err;
}

// Fixture of the tests that run the probe inside the test process; it takes the set-up of UiTest
// unchanged.
class ProbeTest : public uitest::UiTest {};

TEST_F(ProbeTest, CommandsDriveFingersTheClockTheQueueAndAlerts) {
    // The null first argument leaves the probe without a channel, which the last check of this
    // test relies on.
    CUiProbe probe(nullptr, "");
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(probe.RunCommand("root 200 100", out, error)) << error;
    // A view with a tap recogniser that presents an alert on the main queue.
    auto button = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    UIViewController host;
    std::string answered;
    auto tap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) {
        // The action only queues this block; it runs during the later drain command. Its
        // references to host and answered hold because both live to the end of the test.
        DispatchQueue::main().async([&]() {
            auto alert = UIAlertController::alertControllerWithTitle("Save", "Overwrite?", UIAlertControllerStyleAlert);
            alert->addAction(UIAlertAction::actionWithTitle("Yes", UIAlertActionStyleDefault,
                                                            [&](UIAlertAction* a) { answered = a->title(); }));
            host.presentViewController(alert, true, nullptr);
        });
    });
    button->addGestureRecognizer(tap);
    probe.root()->addSubview(button);

    ASSERT_TRUE(probe.RunCommand("tap 10 10", out, error)) << error;
    // The tap itself takes 0.05 seconds of the probe's clock, which stood at 0. This time is part
    // of the sum checked further down.
    EXPECT_DOUBLE_EQ(CACurrentMediaTime(), 0.05);
    // The tap was recognised, but the block that presents the alert still waits in the queue, so
    // there is nothing to answer before the drain.
    EXPECT_FALSE(probe.RunCommand("answer Yes", out, error));
    EXPECT_EQ(error, "no alert is open");
    ASSERT_TRUE(probe.RunCommand("drain", out, error));
    // A wrong button name must leave the alert open, since the next command answers the same
    // alert.
    EXPECT_FALSE(probe.RunCommand("answer No", out, error));
    EXPECT_EQ(error, "the open alert has no button \"No\"");
    ASSERT_TRUE(probe.RunCommand("answer Yes", out, error)) << error;
    EXPECT_EQ(answered, "Yes");

    // A slow drag is no tap; ticks add up.
    answered.clear();
    // The finger moves just 2 points and stays on the button, so it is the half second that keeps
    // this from being a tap.
    ASSERT_TRUE(probe.RunCommand("drag 10 10 12 10 0.5", out, error));
    ASSERT_TRUE(probe.RunCommand("tick 1.25", out, error));
    // 0.05 for the tap, 0.5 for the drag and 1.25 for the tick make 1.8; the drain adds no time.
    // The sum is of floating-point numbers, hence the tolerance.
    EXPECT_NEAR(CACurrentMediaTime(), 1.8, 1e-9);
    // A recognised tap would have called the action above, which puts a block in this queue.
    EXPECT_EQ(DispatchQueue::main().pendingCount(), 0u);
    // No channel: parameters cannot be read.
    EXPECT_FALSE(probe.RunCommand("get o1a1", out, error));
    EXPECT_EQ(error, "there is no channel");
}

// A new root gives the views before it up whole, their animations with them: the next root's
// clock, which starts again at 0, never steps them or runs their completions.
TEST_F(ProbeTest, ANewRootEndsTheAnimationsOfTheViewsBefore) {
    // Both commands replace the root, so each has to end what ran under the one before.
    for (const char* next : {"root 300 200", "editor 1024 335 1024 768"}) {
        SCOPED_TRACE(next);
        CUiProbe probe(nullptr, "");
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(probe.RunCommand("root 200 100", out, error)) << error;
        // The clock is moved to 5 first, so the animation runs from 5 to 6. The new clock restarts
        // at 0 and the later tick of 10 goes past 6: an animation that had survived would finish
        // then and set completed.
        ASSERT_TRUE(probe.RunCommand("tick 5", out, error));
        // The test's own reference keeps the view alive after its root has gone, so its alpha can
        // still be read at the end.
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        probe.root()->addSubview(view);
        bool completed = false;
        UIView::animateWithDuration(
            1.0, [&] { view->setAlpha(0.0); }, [&](bool) { completed = true; });
        // Makes sure that an animation is really running; without one the checks below would pass
        // for nothing.
        ASSERT_EQ(UIView::runningAnimationCount(), 1u);
        ASSERT_TRUE(probe.RunCommand(next, out, error)) << error;
        ASSERT_TRUE(probe.RunCommand("tick 10", out, error));
        EXPECT_FALSE(completed);
        // The block asked for 0, so a value of 1 shows that no step of the animation ever reached
        // the view.
        EXPECT_EQ(view->alpha(), 1.0);
    }
}

TEST_F(ProbeTest, ADialogOfTheRowsIsShownWhereAsked) {
    testsupport::TempFolder folder;
    testsupport::WriteTextFile(folder.File("skin.rows"),
                               "dialog AboutDialog\n"
                               "  UIDialogContainer 0,0,100,60 title=About header=20\n"
                               "    UIView 5,25,10,10 name=_logo\n");
    // The second argument is the folder in which the commands look up bare file names such as
    // skin.rows.
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(probe.RunCommand("root 300 200", out, error)) << error;
    ASSERT_TRUE(probe.RunCommand("dialog skin.rows AboutDialog -1 -1 modal", out, error)) << error;
    ASSERT_TRUE(probe.RunCommand("tick 0.4", out, error));
    ASSERT_EQ(probe.root()->subviews().size(), 1u);
    // A modal dialog is not a direct child of the root: the root holds one cover and the cover
    // holds the dialog.
    UIView* cover = probe.root()->subviews()[0].get();
    ASSERT_EQ(cover->subviews().size(), 1u) << "the modal cover holds the dialog";
    auto* dialog = dynamic_cast<UIDialogContainer*>(cover->subviews()[0].get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getDialogId(), "AboutDialog");
    // Centred in the root of 300 by 200: (300 - 100) / 2 = 100 across and (200 - 60) / 2 = 70
    // down.
    EXPECT_EQ(dialog->frame().origin.x, 100);
    EXPECT_EQ(dialog->frame().origin.y, 70);
    EXPECT_TRUE(dialog->getViewWithName("_logo"));

    EXPECT_FALSE(probe.RunCommand("dialog skin.rows ArpDialog 0 0", out, error));
    // The message gives the full path of the rows file although the command named it without a
    // folder.
    EXPECT_EQ(error, folder.File("skin.rows") + ": no dialog named \"ArpDialog\"");
    // An unknown last word is refused and not ignored, so a misspelt modal cannot open a plain
    // dialog unnoticed.
    EXPECT_FALSE(probe.RunCommand("dialog skin.rows AboutDialog 0 0 grey", out, error));
    EXPECT_EQ(error, "expected: dialog FILE NAME X Y [modal]");
}

// A view whose class name holds a control character and a byte that is not UTF-8, at a
// fractional place: the dump is still JSON a JSON library reads, with every view in it.
class COddlyNamedView : public UIView {
public:
    using UIView::UIView;
    // The escaped quote also ends the hex escape before it, and the quote itself has to be escaped
    // in the dump.
    const char* className() const override { return "Odd\x01\"\xff"; }
};

TEST_F(ProbeTest, TheDumpIsJsonAReaderTakesWhateverTheViewsAreCalled) {
    CUiProbe probe(nullptr, "");
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(probe.RunCommand("root 200 100", out, error)) << error;
    probe.root()->addSubview(std::make_shared<COddlyNamedView>(CGRectMake(0.25, 1e7, 3, 4)));
    // Parsing throws on malformed JSON, so getting past this line is already half of the test.
    const nlohmann::json dump = nlohmann::json::parse(probe.DumpJson());
    const nlohmann::json& child = dump["views"]["children"].at(0);
    // The control character and the quote come back unchanged. The byte 0xff cannot occur in UTF-8
    // and comes back as the replacement character U+FFFD, whose three bytes are ef bf bd.
    EXPECT_EQ(child["class"], "Odd\x01\"\xef\xbf\xbd");
    // The JSON library compares numbers by value, so it does not matter whether the dump writes
    // the large one as an integer or with an exponent.
    EXPECT_EQ(child["frame"], nlohmann::json::parse("[0.25, 10000000, 3, 4]"));
    EXPECT_TRUE(child["name"].is_null());
    EXPECT_TRUE(dump["log"].is_array());
}

// A skin's views, the skin command's and the editor's, its dialogs' included, are dumped with the
// tags and the view names their rows give, so that a check finds a control by its tag.
TEST_F(ProbeTest, TheDumpGivesEachViewTheTagsAndTheViewNameOfItsRows) {
    // The same checks must hold for both ways of loading a skin, so the expected frames and counts
    // below are shared by the two.
    for (const char* start : {"skin MrvIPadBlueAU", "editor 1024 335 1024 768"}) {
        SCOPED_TRACE(start);
        CUiProbe probe(nullptr, "");
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(probe.RunCommand(start, out, error)) << error;
        // The editor opens its skin's dialog; the skin command's skin builds its own.
        ASSERT_TRUE(probe.RunCommand("show FileDialog -1 -1 modal", out, error)) << error;
        const std::string json = probe.DumpJson();
        // These are searches in the raw text, so they depend on the order class, name, frame, tag
        // and on the blanks between the fields, not just on the values.
        for (const char* view :
             {"\"class\": \"UIInsertDropdown\", \"name\": null, \"frame\": [263, 124, 100, 25], \"tag\": \"i1\"",
              "\"class\": \"UIMultiview\", \"name\": \"_multiViewEffects\"",
              "\"class\": \"UIPresetListbox\", \"name\": \"_presetsListbox\""}) {
            EXPECT_NE(json.find(view), std::string::npos) << view;
        }
        // The file list belongs to the dialog opened above, so this finds it only if open dialogs
        // are dumped along with the skin's other views.
        EXPECT_NE(json.find("\"class\": \"UIFileFolderListbox\", \"name\": \"_fileFolderListbox\""), std::string::npos);
        EXPECT_NE(json.find("\"tag\": \"FDFL\""), std::string::npos);
        // The registries the skin's rows registered, each with the values of its row.
        const nlohmann::json looks = nlohmann::json::parse(json)["looks"];
        EXPECT_EQ(looks["image"]["white303_32"], "white303_32.png 127");
        // The three counts are exact: adding or removing a color, image or style row in this skin
        // means changing the number here.
        EXPECT_EQ(looks["color"].size(), 56u);
        EXPECT_EQ(looks["image"].size(), 56u);
        EXPECT_EQ(looks["style"].size(), 59u);
        EXPECT_EQ(looks["style"]["Dialog"],
                  "\"SF UI Display SemBd\" 12 0 0 2 4 #4B617FFF #FFFFFFFF #AFC5E3FF 0 1 0 1 #00000000 #000000FF "
                  "#00000000");
        // Every JSON object opens with a brace, so this is a cheap lower bound on how much of the
        // skin was dumped.
        EXPECT_GT(std::count(json.begin(), json.end(), '{'), 700);
        // Most views of a skin are bound to a parameter or a command.
        auto count = [&json](const std::string& text) {
            size_t n = 0;
            // Each search starts one character after the last hit, so the loop moves on and stops
            // when find reports no further place.
            for (size_t at = json.find(text); at != std::string::npos; at = json.find(text, at + 1)) ++n;
            return n;
        };
        // A tag entry opens with a quote when it is a single string and with a bracket when it is
        // a list, so the two counts are added to take in both forms.
        EXPECT_GT(count("\"tag\": \"") + count("\"tag\": ["), 400u);
    }
}

}  // namespace
