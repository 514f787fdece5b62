// Movane_AMS and Movane_VM, the real programs, headless together: the manager's script
// plays the user of the list, the VM program's script ends each MIDlet with a key. Each
// run has its own device folder, registry and runtime folder; the programs run in a
// process group of their own, killed and reaped however the test leaves.
#include <dirent.h>
#include <gtest/gtest.h>

#include "ams_program_fixture.h"
#include "host/common/settings.h"
#include "storage/qmmm.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_manager.h"
#include "storage/qmms_pcs.h"
#include "storage/qmms_permission.h"
#include "storage/qmms_suitefiles.h"

using namespace amstest;

namespace {

// The lines of the script's prints and of the test MIDlets (the VM program writes more).
std::string toldAboutPrograms(const std::string& path) {
    return linesWith(path, {"row ", "menu ", "state ", "started ", "ended "});
}

// The children of a process (the VM program the manager started).
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    std::string path = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    std::istringstream in(readText(path));
    pid_t p;
    while (in >> p) out.push_back(p);
    return out;
}

// Whether a file of the folder has the text in its name.
bool hasEntry(const std::string& folder, const std::string& part) {
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (dirent* e = readdir(d)) found = found || strstr(e->d_name, part.c_str()) != nullptr;
    closedir(d);
    return found;
}

class AmsPrograms : public ProgramsFixture {
protected:
    void SetUp() override {
        ProgramsFixture::SetUp();
        if (HasFatalFailure()) return;
        jar_ = readBytes(MOVANE_PANEL_JAR);
        ASSERT_FALSE(jar_.empty());
    }
    SuiteSpec panel(const std::string& name, int midlets = 1) {
        SuiteSpec s;
        s.name = name;
        s.jar = jar_;
        s.midlets.push_back({name, "", "Panel"});
        if (midlets > 1) s.midlets.push_back({name + " Two", "", "PanelTwo"});
        return s;
    }
    std::vector<uint8_t> jar_;
};

TEST_F(AmsPrograms, AnEmptyStoreShowsItsPlaceholderWithTheItemsGrey) {
    storeDone();
    ASSERT_EQ(runManager("wait list\nprint rows\nprint menu\nframe empty\nexit\n"), 0) << readText(err());
    EXPECT_EQ(toldAboutPrograms(out()),
              "row No applications installed\nmenu 101 0\nmenu 103 0\nmenu 114 0\nmenu 106 0\nmenu 107 0\n"
              "menu 109 1\nmenu 108 1\nmenu 110 1\n");
    EXPECT_FALSE(vmLeft_) << "the exit ends the VM program it started";
}

TEST_F(AmsPrograms, TheRoadOfARunAndBack) {
    SuiteSpec alpha = panel("Alpha");
    alpha.attributes.push_back("MIDlet-Icon: /icon.png");
    alpha.icons["icon.png"] = squarePng(0xF800, 24, dir_);
    ASSERT_GE(installSuite(alpha), 0);
    ASSERT_GE(installSuite(panel("Beta")), 0);
    ASSERT_GE(installSuite(panel("Gamma", 2)), 0);
    storeDone();
    std::string script =
        "wait list\nprint rows\nframe list\n"
        // one MIDlet: Enter runs it, the desktop window leaves; its end brings the list back
        "key Return\nwait running\nprint shown\nwait list\nprint shown\n"
        // two: the MIDlet list, Exit back (Gamma still chosen), then its second MIDlet,
        // whose end brings the MIDlet list back
        "key Down\nkey Down\nkey Return\nwait midlets\nprint rows\nframe midlets\n"
        "exit\nwait list\nkey Return\nwait midlets\nkey Down\nkey Return\nwait running\nwait midlets\n"
        "print state\nexit\nwait list\nexit\n";
    ASSERT_EQ(runManager(script), 0) << readText(err());
    EXPECT_EQ(toldAboutPrograms(out()),
              "row Alpha\nrow Beta\nrow Gamma\n"
              "started Alpha Panel\nended Alpha Panel\n"
              "row Gamma\nrow Gamma Two\n"
              "started Gamma PanelTwo\nended Gamma PanelTwo\n"
              "state 2\n")
        << readText(err());
    EXPECT_EQ(linesWith(out(), {"shown "}), "shown 0\nshown 1\n") << "off the desktop while the MIDlet ran";
    EXPECT_FALSE(vmLeft_);
}

// Escape and Backspace leave the MIDlet list for the suites, as the Exit command does.
TEST_F(AmsPrograms, BackKeysLeaveTheMidletList) {
    ASSERT_GE(installSuite(panel("Gamma", 2)), 0);
    storeDone();
    for (const char* key : {"Escape", "Backspace"}) {
        std::string script =
            std::string("wait list\nkey Return\nwait midlets\nkey ") + key + "\nwait list\nprint rows\nexit\n";
        ASSERT_EQ(runManager(script), 0) << key << ": " << readText(err());
        EXPECT_EQ(toldAboutPrograms(out()), "row Gamma\n") << key;
    }
}

TEST_F(AmsPrograms, ASecondInstanceRunsAMidletInTheFirst) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    ASSERT_GE(installSuite(panel("Beta")), 0);
    storeDone();
    writeText(dir_ + "/ams.script", "wait list\nprint state\nwait running\nwait list\nexit\n");
    std::vector<std::string> e = env(dir_ + "/ams.script", dir_ + "/vm.input");
    Program first({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "state 2")) << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program second({MOVANE_AMS_PROGRAM, "-R", "1_0"}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(second.wait(), 0) << "the second instance hands its line over and ends";
    ASSERT_EQ(first.wait(), 0) << readText(err());
    EXPECT_EQ(toldAboutPrograms(out()), "state 2\nstarted Beta Panel\nended Beta Panel\n");
}

TEST_F(AmsPrograms, TheManagerBindsToARunningVmProgram) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    std::vector<std::string> e = env("", dir_ + "/vm.input");
    Program vm({MOVANE_VM_PROGRAM}, e, dir_ + "/vmout.txt", dir_ + "/vmerr.txt");
    writeText(dir_ + "/ams.script", "wait vm\nwait list\nkey Return\nwait running\nwait list\nexit\n");
    e[5] = "MOVANE_AMS_SCRIPT=" + dir_ + "/ams.script";
    // the VM program's window exists (its class socket) before the manager looks for it
    auto end = std::chrono::steady_clock::now() + kProgramDeadline;
    while (!hasEntry(dir_ + "/run", "Movane_VM") && std::chrono::steady_clock::now() < end) usleep(10000);
    ASSERT_TRUE(hasEntry(dir_ + "/run", "Movane_VM"));
    Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    EXPECT_EQ(toldAboutPrograms(out()), "") << "the MIDlet ran in the VM program already there";
    EXPECT_EQ(toldAboutPrograms(dir_ + "/vmout.txt"), "started Alpha Panel\nended Alpha Panel\n");
    EXPECT_EQ(vm.wait(), 0) << "the manager's exit kills it";
}

TEST_F(AmsPrograms, AVmProgramKilledWhileAMidletRunsBringsTheListBack) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    // the MIDlet is never ended by its script
    writeText(dir_ + "/vm.input", "0 wait shown\n0 frame run\n");
    writeText(dir_ + "/ams.script", "wait list\nkey Return\nwait running\nprint state\nwait list\nprint state\nexit\n");
    Program ams({MOVANE_AMS_PROGRAM}, env(dir_ + "/ams.script", dir_ + "/vm.input"), out(), err());
    ASSERT_TRUE(waitForText(out(), "started Alpha Panel"));
    // the kill waits for the manager to have seen the MIDlet run (state 4); killed
    // earlier, the manager never saw the run and its "wait running" waited in vain
    ASSERT_TRUE(waitForText(out(), "state 4")) << readText(err());
    std::vector<pid_t> vms = childrenOf(ams.pid);
    ASSERT_EQ(vms.size(), 1u);
    kill(vms[0], SIGKILL);
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    EXPECT_NE(readText(err()).find("The VM program ended while the application ran."), std::string::npos)
        << readText(err());
    // the MIDlet's own lines share the output: the states in order, not side by side
    std::string output = readText(out());
    size_t running = output.find("state 4\n");
    ASSERT_NE(running, std::string::npos) << output;
    EXPECT_NE(output.find("state 2\n", running), std::string::npos) << output;
}

// The desktop's close of the MIDlet's window under the manager stops the MIDlet (its
// destroyApp runs) and brings the list back without a box; the same VM program serves
// the next Enter.
TEST_F(AmsPrograms, AWindowClosedUnderTheManagerBringsTheListBack) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    writeText(dir_ + "/vm.input", "0 wait shown\n0 frame run\n0 close\n");
    writeText(dir_ + "/ams.script",
              "wait list\nkey Return\nwait running\nwait list\nkey Return\nwait running\nwait list\nexit\n");
    Program ams({MOVANE_AMS_PROGRAM}, env(dir_ + "/ams.script", dir_ + "/vm.input"), out(), err());
    ASSERT_TRUE(waitForText(out(), "started Alpha Panel")) << readText(err());
    std::vector<pid_t> first = childrenOf(ams.pid);
    ASSERT_EQ(first.size(), 1u);
    // the second run
    auto end = std::chrono::steady_clock::now() + kProgramDeadline;
    std::string said;
    while ((said = toldAboutPrograms(out())).find("started Alpha Panel\nstarted Alpha Panel\n") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        usleep(10000);
    EXPECT_EQ(childrenOf(ams.pid), first) << "the same VM program: " << said << readText(err());
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    EXPECT_EQ(toldAboutPrograms(out()), "started Alpha Panel\nstarted Alpha Panel\n");
    EXPECT_EQ(readText(err()).find("The VM program ended"), std::string::npos) << readText(err());
}

// A MIDI game run twice in the one VM program: each run plays all its players through and
// at its end gives back what sound held, the synthesizer with its soundfont and the audio
// device with its thread, so the program between games holds no more than before them;
// the second run opens them again and plays.
TEST_F(AmsPrograms, AMidiGameGivesBackItsSoundAtEachEnd) {
    std::vector<uint8_t> jar = readBytes(MOVANE_MIDI_BAND_JAR);
    ASSERT_FALSE(jar.empty());
    SuiteSpec s;
    s.name = "MidiBand";
    s.jar = jar;
    s.midlets.push_back({"MidiBand", "", "MidiBand"});
    ASSERT_GE(installSuite(s), 0);
    storeDone();
    traced_ = true;
    // the MIDlet shows nothing and ends by itself
    writeText(dir_ + "/vm.input", "");
    ASSERT_EQ(runManager("wait list\nkey Return\nwait running\nwait list\nkey Return\nwait running\nwait list\nexit\n"),
              0)
        << readText(err());
    EXPECT_EQ(linesWith(out(), {"both ended "}), "both ended true\nboth ended true\n") << readText(err());
    // what the media code says at each run's end (a trace text of its own may stand before
    // it on the line)
    std::string trace = readText(this->trace()), ends;
    for (size_t at = trace.find("media: after the run "); at != std::string::npos;
         at = trace.find("media: after the run ", at + 1))
        ends += trace.substr(at, trace.find('\n', at) - at) + "\n";
    EXPECT_EQ(ends,
              "media: after the run 0 synthesizers, 0 MIDI streams, the audio device closed\n"
              "media: after the run 0 synthesizers, 0 MIDI streams, the audio device closed\n");
}

// Run, exit, run again: the one VM program the manager started serves every round, and
// the manager never takes it for gone between one MIDlet's end and the next Enter.
// MOVANE_CYCLE_ROUNDS runs the cycle longer by hand (under the sanitizers or a race
// detector).
TEST_F(AmsPrograms, RunExitRunKeepsOneVmProgramRoundAfterRound) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    const char* asked = getenv("MOVANE_CYCLE_ROUNDS");
    int rounds = asked != nullptr && atoi(asked) > 0 ? atoi(asked) : 4;
    writeText(dir_ + "/vm.input",
              "0 wait painted\n0 key press 5\n50 key release 5\n5000 key press 5\n5050 key release 5\n");
    std::string script = "wait list\n", expected;
    for (int i = 0; i < rounds; i++) {
        script += "key Return\nwait running\nwait list\n";
        expected += "started Alpha Panel\nended Alpha Panel\n";
    }
    script += "exit\n";
    traced_ = true;
    ASSERT_EQ(runManager(script), 0) << readText(err());
    EXPECT_EQ(toldAboutPrograms(out()), expected) << readText(err());
    std::string trace = readText(this->trace());
    EXPECT_EQ(trace.find("is gone"), std::string::npos) << "taken for gone between rounds";
    size_t launches = 0;
    for (size_t at = trace.find("RunExeThread::run() begin"); at != std::string::npos;
         at = trace.find("RunExeThread::run() begin", at + 1))
        launches++;
    EXPECT_EQ(launches, 1u) << "one VM program for every round";
    EXPECT_EQ(readText(err()).find("The VM program ended"), std::string::npos) << readText(err());
    EXPECT_FALSE(vmLeft_);
}

TEST_F(AmsPrograms, AVmProgramThatCannotStartLeavesTheListUsable) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    unlink((dir_ + "/bin/Movane_VM").c_str());
    ASSERT_EQ(runManager("wait list\nkey Return\nwait list\nprint rows\nexit\n"), 0) << readText(err());
    EXPECT_NE(readText(err()).find("AmsWnd: Load VM Failed\nNo such file or directory"), std::string::npos)
        << readText(err());
    EXPECT_EQ(toldAboutPrograms(out()), "row Alpha\n");
}

// A MIDlet that cannot start (it throws out of startApp, or uses a class of an optional
// API the device lacks) brings the MIDlet list back under a box that says why; the VM
// program serves the next one.
TEST_F(AmsPrograms, AMidletThatCannotStartSaysWhyInABox) {
    SuiteSpec failing;
    failing.name = "Failing";
    failing.jar = readBytes(MOVANE_FAILING_JAR);
    ASSERT_FALSE(failing.jar.empty());
    failing.midlets.push_back({"StartThrows", "", "StartThrows"});
    failing.midlets.push_back({"NeedsSensor", "", "NeedsSensor"});
    ASSERT_GE(installSuite(failing), 0);
    storeDone();
    struct Case {
        const char* midlet;
        const char* keys;  // on the MIDlet list, to the MIDlet
        std::string says;  // the box, on standard error
    };
    const Case cases[] = {
        {"StartThrows", "",
         "Movane: The application could not run: the MIDlet's startApp threw java.lang.IllegalStateException: "
         "no level data."},
        {"NeedsSensor", "key Down\n",
         "Movane: The application could not run: the MIDlet's startApp threw java.lang.NoClassDefFoundError: "
         "javax/microedition/sensor/SensorManager."},
    };
    std::string script = "wait list\nkey Return\nwait midlets\n";
    for (const Case& c : cases)
        script += std::string(c.keys) + "key Return\nwait box\nwait nobox\nwait midlets\nprint rows\n";
    script += "exit\nwait list\nexit\n";
    ASSERT_EQ(runManager(script), 0) << readText(err());
    std::string said = readText(err());
    size_t at = 0;
    for (const Case& c : cases) {
        size_t found = said.find(c.says, at);
        EXPECT_NE(found, std::string::npos) << c.midlet << ", in order: " << said;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(toldAboutPrograms(out()),
              "started StartThrows\nrow StartThrows\nrow NeedsSensor\nstarted NeedsSensor\nrow StartThrows\n"
              "row NeedsSensor\n")
        << said;
    for (const char* frame : {"/frames/box1.png", "/frames/box2.png"})
        EXPECT_FALSE(readBytes(dir_ + frame).empty()) << frame;
}

TEST_F(AmsPrograms, AScriptStepThatWaitsInVainEndsTheRunWithItsLine) {
    storeDone();
    setenv("MOVANE_AMS_WAIT_MS", "300", 1);
    int status = runManager("wait list\nwait midlets\n");
    unsetenv("MOVANE_AMS_WAIT_MS");
    ASSERT_EQ(status, 3);
    EXPECT_NE(readText(err()).find("line 2: still not midlets"), std::string::npos) << readText(err());
}

// An -I whose path lacks its angle brackets (a shell took bare ones for redirections)
// still shows the list, and standard error says how the option is written.
TEST_F(AmsPrograms, AnInstallOptionWithoutBracketsSaysHowItIsWritten) {
    storeDone();
    const std::string path = dir_ + "/in/game.jad";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string says;  // "" for no word
    };
    const Case cases[] = {
        {"a bare path",
         {"-I", path},
         "Movane_AMS: -I takes the path in angle brackets, quoted for the shell: -I '<" + path + ">'\n"},
        {"no path", {"-I"}, "-I '<game.jad>'"},
        {"a run", {"-R", "x"}, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(runManager("wait list\nprint rows\nexit\n", c.args), 0) << c.what << ": " << readText(err());
        EXPECT_EQ(toldAboutPrograms(out()), "row No applications installed\n") << c.what;
        std::string said = readText(err());
        if (c.says.empty()) {
            EXPECT_EQ(said.find("angle brackets"), std::string::npos) << c.what << ": " << said;
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        }
    }
}

// Download opens the download address in the desktop's browser; when no browser can be
// started (no opener on the path, or one that fails) a box says so.
TEST_F(AmsPrograms, DownloadSaysSoWhenNoBrowserStarts) {
    const std::string url = "http://127.0.0.1:9/suites/";
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "DEFAULT_DOWNLOAD_URL", url.c_str()), REG_OK);
    storeDone();
    struct Case {
        const char* what;
        const char* opener;  // the xdg-open script on the path, null for none
        bool opened;         // whether the opener was handed the address
        bool box;            // whether the box comes
    };
    const Case cases[] = {
        {"no opener", nullptr, false, true},
        {"an opener that finds no browser", "#!/bin/sh\necho \"$1\" > \"$0.url\"\nexit 3\n", true, true},
        {"an opener whose browser opens", "#!/bin/sh\necho \"$1\" > \"$0.url\"\n", true, false},
    };
    writeText(dir_ + "/ams.script", "wait list\nkey F1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_ + "/path" + std::to_string(&c - cases);
        mkdir(path.c_str(), 0700);
        if (c.opener != nullptr) {
            writeText(path + "/xdg-open", c.opener);
            chmod((path + "/xdg-open").c_str(), 0700);
        }
        std::vector<std::string> e = env(dir_ + "/ams.script", dir_ + "/vm.input");
        e.push_back("PATH=" + path);
        Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
        if (c.opened) {
            EXPECT_TRUE(waitForText(path + "/xdg-open.url", url + "\n"));
        }
        if (c.box) {
            EXPECT_TRUE(waitForText(err(), "Movane: No web browser could be started to open " + url + "."))
                << readText(err());
        }
    }
}

// movane-install: a suite into the store of MOVANE_DEVICE_ROOT and MOVANE_REGISTRY through
// the store's descriptor check and install request; every failure a line on standard error
// and status 1, a refusal with the store's status and its reason, the store left as it was.
TEST_F(AmsPrograms, MovaneInstallPutsASuiteInTheStoreOrSaysWhyNot) {
    storeDone();
    const std::string jad = dir_ + "/panel.jad", jar = dir_ + "/panel.jar";
    std::string text =
        "MIDlet-Name: Panel\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.0\n"
        "MicroEdition-Configuration: CLDC-1.1\nMicroEdition-Profile: MIDP-2.0\n"
        "MIDlet-1: Panel, , Panel\nMIDlet-2: Panel Two, , PanelTwo\nMIDlet-Jar-URL: panel.jar\n";
    writeText(jad, text + "MIDlet-Jar-Size: " + std::to_string(jar_.size()) + "\n");
    writeText(jar, std::string(jar_.begin(), jar_.end()));
    writeText(dir_ + "/wrong-size.jad", text + "MIDlet-Jar-Size: " + std::to_string(jar_.size() + 1) + "\n");
    writeText(dir_ + "/no-name.jad",
              "MIDlet-Vendor: Movane\nMIDlet-Version: 1.0\nMIDlet-Jar-URL: panel.jar\n"
              "MIDlet-Jar-Size: " +
                  std::to_string(jar_.size()) + "\n");
    writeText(dir_ + "/not-a.jar", std::string(jar_.size(), 'x'));
    writeText(dir_ + "/a-file", "not a folder\n");
    const std::string sized = "MIDlet-Jar-Size: " + std::to_string(jar_.size()) + "\n";
    std::string noUrl = text.substr(0, text.find("MIDlet-Jar-URL:"));
    writeText(dir_ + "/no-url.jad", noUrl + sized);
    writeText(dir_ + "/name-64.jad", "MIDlet-Name: " + std::string(64, 'n') + text.substr(text.find('\n')) + sized);
    writeText(dir_ + "/large.jad", text + sized + "X-Pad: " + std::string(1 << 20, 'p') + "\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string deviceRoot;  // empty: the test's store
        int status;
        std::string says;  // on standard error
    };
    const std::string missing = dir_ + "/missing.jad", no = "was not installed: status ";
    const Case failures[] = {
        {"no arguments", {}, "", 1, "usage: movane-install <jad> <jar>"},
        {"one argument", {jad}, "", 1, "usage: movane-install <jad> <jar>"},
        {"three arguments", {jad, jar, jar}, "", 1, "usage: movane-install <jad> <jar>"},
        {"no descriptor file", {missing, jar}, "", 1, "cannot read"},
        {"no JAR file", {jad, dir_ + "/missing.jar"}, "", 1, "cannot read"},
        {"JAR size differs", {dir_ + "/wrong-size.jad", jar}, "", 1, no + "904: JAR size mismatch\n"},
        {"descriptor without a name", {dir_ + "/no-name.jad", jar}, "", 1, no + "906: there is no \"MIDlet-Name\"\n"},
        // the manager's answers, and its reasons
        {"descriptor without a JAR URL",
         {dir_ + "/no-url.jad", jar},
         "",
         1,
         no + "906: the descriptor has no \"MIDlet-Jar-URL\"\n"},
        {"a name longer than the store keeps",
         {dir_ + "/name-64.jad", jar},
         "",
         1,
         no + "906: \"MIDlet-Name\" is longer than 63 bytes (it has 64)\n"},
        {"a descriptor over its limit",
         {dir_ + "/large.jad", jar},
         "",
         1,
         no + "901: the descriptor is larger than 1 MB, the most a descriptor may have (it has "},
        {"not a JAR", {jad, dir_ + "/not-a.jar"}, "", 1, no + "907: Invalid JAR\n"},
        {"a store that cannot start", {jad, jar}, dir_ + "/a-file/device", 1, "the suite store does not start"},
    };
    for (const Case& c : failures) {
        std::vector<std::string> argv = {MOVANE_INSTALL_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<std::string> e = env("", "");
        if (!c.deviceRoot.empty()) e[1] = "MOVANE_DEVICE_ROOT=" + c.deviceRoot;
        Program install(argv, e, out(), err());
        EXPECT_EQ(install.wait(), c.status) << c.name;
        EXPECT_NE(readText(err()).find(c.says), std::string::npos) << c.name << ": " << readText(err());
    }
    ASSERT_EQ(QmmsList_Init(), 1);
    QmmsList_Refresh();
    EXPECT_EQ(QmmsList_Count(), 0) << "no failure left a suite behind";
    QmmsList_Uninit();

    Program install({MOVANE_INSTALL_PROGRAM, jad, jar}, env("", ""), out(), err());
    ASSERT_EQ(install.wait(), 0) << readText(err());
    EXPECT_EQ(readText(err()), "");
    ASSERT_EQ(QmmsList_Init(), 1);
    QmmsList_Refresh();
    ASSERT_EQ(QmmsList_Count(), 1);
    QmmsSuiteInfo info;
    ASSERT_TRUE(QmmsList_GetSuite(0, &info));
    EXPECT_STREQ(info.name, "Panel");
    EXPECT_EQ(info.midletCount, 2u);
    EXPECT_EQ(info.jarSize, (uint32_t)jar_.size());
    std::vector<std::string> names = QmmsList_MidletNames(&info);
    EXPECT_EQ(names, (std::vector<std::string>{"Panel", "Panel Two"}));
    QmmsList_Uninit();
}

// A JAR of a gigabyte (a sparse file) is refused by its size, with the store's status for
// a JAR above its largest and the reason, before its bytes are read: the program's peak
// memory stays far below the file's size.
TEST_F(AmsPrograms, MovaneInstallRefusesAHugeJarBeforeReadingIt) {
    storeDone();
    const std::string jad = dir_ + "/huge.jad", jar = dir_ + "/huge.jar";
    const off_t size = (off_t)1 << 30;
    writeText(jad,
              "MIDlet-Name: Huge\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.0\nMicroEdition-Configuration: CLDC-1.1\n"
              "MicroEdition-Profile: MIDP-2.0\nMIDlet-1: Huge, , Panel\nMIDlet-Jar-URL: huge.jar\nMIDlet-Jar-Size: " +
                  std::to_string((long long)size) + "\n");
    writeText(jar, "");
    ASSERT_EQ(truncate(jar.c_str(), size), 0);
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    {
        Program install({MOVANE_INSTALL_PROGRAM, jad, jar}, env("", ""), out(), err());
        EXPECT_EQ(install.wait(&usage), 1);
    }
    unlink(jar.c_str());
    EXPECT_EQ(readText(err()), "movane-install: " + jad +
                                   " was not installed: status 901: the JAR is larger than 2 MB, the most a JAR may "
                                   "have (it has 1073741824 bytes)\n");
    // in kilobytes: a quarter of the file
    EXPECT_LT(usage.ru_maxrss, (long)(size / 1024 / 4)) << "the JAR was read";
    ASSERT_EQ(QmmsList_Init(), 1);
    QmmsList_Refresh();
    EXPECT_EQ(QmmsList_Count(), 0);
    QmmsList_Uninit();
}

// A mode chosen in the permission dialog is what the MIDlet's next run finds: asked
// (unknown) as the domain starts, granted without a prompt after Blanket, refused after
// Not permitted. The protected group is the last row of the unsigned domain.
TEST_F(AmsPrograms, APermissionChosenInTheDialogHoldsForTheNextRun) {
    std::vector<uint8_t> jar = readBytes(MOVANE_PROMPT_JAR);
    ASSERT_FALSE(jar.empty());
    struct Case {
        const char* name;
        const char* change;  // keys on the last row of the dialog, "" to leave it
        const char* status;
    };
    const Case cases[] = {{"as the domain starts", "", "status at start: -1"},
                          {"Blanket", "key Left\nkey Left\n", "status at start: 1"},
                          {"Not permitted", "key Right\n", "status at start: 0"}};
    // the MIDlet ends on *
    writeText(dir_ + "/vm.input", "0 wait shown\n0 key press *\n50 key release *\n");
    for (const Case& c : cases) {
        QmmsList_Init();
        SuiteSpec s;
        s.name = std::string("Prompt ") + c.name;
        s.jar = jar;
        s.midlets.push_back({"PermissionPrompt", "", "PermissionPrompt"});
        s.attributes.push_back("MIDlet-Permissions: com.movane.test.Protected");
        int id = installSuite(s);
        ASSERT_GE(id, 0) << c.name;
        storeDone();
        std::string script = "wait list\n";
        if (c.change[0] != 0) {
            // Menu > Application > Permissions, down to the last row, the change, OK
            // (each key is handled before the next step; the menu and the dialog are waited for)
            script += "key F2\nwait menu\nkey Down\nkey Right\nkey Down\nkey Down\nkey Return\nwait dialog\n";
            for (int i = 0; i < 8; i++) script += "key Down\n";
            script += std::string(c.change) + "key F1\nwait list\n";
        }
        script += "key Return\nwait running\nwait list\nexit\n";
        ASSERT_EQ(runManager(script), 0) << c.name << ": " << readText(err());
        EXPECT_NE(std::string::npos, readText(out()).find(c.status)) << c.name << ": " << readText(out());
        // the next case starts from an empty store
        QmmsList_Init();
        qmms_deleteSuite(id);
        storeDone();
    }
}

// A change the store refuses (the trusted domain forbids a network in Blanket next to
// recording in Blanket) is shown in a box and the dialog stays for another choice;
// nothing is written.
TEST_F(AmsPrograms, ARefusedPermissionChangeIsShownAndTheDialogStays) {
    int id = installSuite(panel("Alpha"));
    ASSERT_GE(id, 0);
    // the suite moves to the trusted domain (index 1), its recording in Blanket
    moveToTrustedDomain(id);
    if (HasFatalFailure()) return;
    enum { NET = 0, RECORDING = 5 };
    ASSERT_EQ(0, qmms_loadPermissionDomain(id, 1));
    ASSERT_EQ(0, qmms_pcs_setGroupValue(RECORDING, QMMS_MODE_BLANKET)) << qmms_pcs_errorText();
    storeDone();
    // Application > Permissions (as the menu item sends it), the network up to Blanket,
    // OK; Cancel after the box
    ASSERT_EQ(
        runManager("wait list\ncommand 106\nwait dialog\nkey Left\nkey Left\nkey Left\nkey F1\nwait box\n"
                   "wait dialog\nprint dialog\nframe kept\nkey F2\nwait nodialog\nprint dialog\nwait list\nexit\n"),
        0)
        << readText(err());
    EXPECT_NE(readText(err()).find("Movane: Use Network? cannot be set to Blanket: another permission's setting "
                                   "does not allow it."),
              std::string::npos)
        << readText(err());
    EXPECT_EQ(linesWith(out(), {"dialog "}), "dialog 1\ndialog 0\n") << "kept after the box, gone after Cancel";
    QmmsList_Init();
    ASSERT_EQ(0, qmms_loadPermissionDomain(id, 1));
    QmmsGroupValue network;
    ASSERT_EQ(0, qmms_pcs_getGroupValue(NET, &network)) << qmms_pcs_errorText();
    EXPECT_NE(QMMS_MODE_BLANKET, network.mode) << "nothing written";
}

// The settings dialog as a person with a keyboard meets it: Tab walks from the check box
// over the network, the volume and the time-out and round again, a number entered shows
// its whole value chosen so that typing replaces it, F1 saves and Escape keeps it all.
TEST_F(AmsPrograms, EverySettingIsReachedAndChangedByKeys) {
    struct Case {
        const char* name;
        const char* keys;  // in the dialog, the focus on the check box
        uint32_t backlight, volume, timeout;
        const char* destination;
    };
    const Case cases[] = {
        {"each control changed", "key Return\nkey Tab\nkey Right\nkey Tab\nkey Up\nkey Tab\ntype 45\nkey F1\n", 1, 4,
         45, "IID_DestNetWAP"},
        {"typing replaces the volume, Tab goes round to the check box",
         "key Tab\nkey Tab\ntype 2\nkey Tab\nkey Tab\nkey Return\nkey F1\n", 1, 2, 30000, "IID_DestNetCorp"},
        {"Escape keeps everything", "key Return\nkey Tab\nkey Right\nkey Tab\ntype 1\nkey Escape\n", 0, 3, 30000,
         "IID_DestNetCorp"},
    };
    for (const Case& c : cases) {
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "BackLightAlways", 0);
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "Volume", 3);
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "NetworkTimeout", 30000);
        RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "ConnMgr_DestNet", "IID_DestNetCorp");
        storeDone();
        // Menu > Java Settings
        const std::string script =
            std::string("wait list\nkey F2\nwait menu\nkey Down\nkey Down\nkey Return\nwait dialog\n") + c.keys +
            "wait list\nexit\n";
        ASSERT_EQ(runManager(script), 0) << c.name << ": " << readText(err());
        EXPECT_EQ(c.backlight, ReadSettingDword("BackLightAlways")) << c.name;
        EXPECT_EQ(c.volume, ReadSettingDword("Volume")) << c.name;
        EXPECT_EQ(c.timeout, ReadSettingDword("NetworkTimeout")) << c.name;
        EXPECT_EQ(c.destination, ReadSettingString("ConnMgr_DestNet")) << c.name;
    }
}

}  // namespace
