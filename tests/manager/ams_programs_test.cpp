// Movane_AMS and Movane_VM, the real programs, headless together: the manager's script
// plays the user of the list, the VM program's script ends each MIDlet with a key. Each
// run has its own device folder, registry and runtime folder; the programs run in a
// process group of their own, killed and reaped however the test leaves.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "ams_fixture.h"
#include "manager/ams.h"
#include "storage/qmmm.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_manager.h"

using namespace amstest;

namespace {

constexpr auto kDeadline = std::chrono::seconds(90);

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path) {
    std::vector<uint8_t> b = readBytes(path);
    return std::string(b.begin(), b.end());
}

// The lines of the script's prints and of the test MIDlets (the VM program writes more).
std::string told(const std::string& path) {
    std::istringstream in(readText(path));
    std::string line, out;
    while (std::getline(in, line)) {
        for (const char* p : {"row ", "menu ", "state ", "started ", "ended "})
            if (line.rfind(p, 0) == 0) out += line + "\n";
    }
    return out;
}

// The lines that start with the prefix (one program's own, whatever the other wrote between).
std::string linesWith(const std::string& path, const std::string& prefix) {
    std::istringstream in(readText(path));
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) out += line + "\n";
    return out;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A started program in a process group of its own (with the VM program it starts).
struct Program {
    pid_t pid = -1;
    int status = -1;
    Program(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out,
            const std::string& err) {
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            for (const std::string& e : env) putenv(strdup(e.c_str()));
            FILE* o = freopen(out.c_str(), "w", stdout);
            FILE* e = freopen(err.c_str(), "w", stderr);
            (void)o;
            (void)e;
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (pid > 0) setpgid(pid, pid);
    }
    ~Program() { killGroup(); }
    void killGroup() {
        if (pid <= 0) return;
        kill(-pid, SIGKILL);
        if (status < 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // The exit status, or -1 when the deadline passed (the group is then killed).
    int wait() {
        auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 1000 + s;
                // the VM program it started ends on its kill; what is left goes
                pid_t group = pid;
                auto vmEnd = std::chrono::steady_clock::now() + kDeadline;
                while (kill(-group, 0) == 0 && std::chrono::steady_clock::now() < vmEnd) usleep(10000);
                vmLeft = kill(-group, 0) == 0;
                kill(-group, SIGKILL);
                pid = -1;
                return status;
            }
            usleep(10000);
        }
        killGroup();
        return -1;
    }
    bool vmLeft = false;
};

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

bool waitForText(const std::string& path, const std::string& text) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
        if (readText(path).find(text) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

class AmsPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial;
        dir_ = "/tmp/movane-ams-programs-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        mkdir(dir_.c_str(), 0700);
        mkdir((dir_ + "/bin").c_str(), 0700);
        mkdir((dir_ + "/frames").c_str(), 0700);
        mkdir((dir_ + "/vmframes").c_str(), 0700);
        symlink(MOVANE_VM_PROGRAM, (dir_ + "/bin/Movane_VM").c_str());
        RegistrySetFile((dir_ + "/registry.reg").c_str());
        FsSetDeviceRoot((dir_ + "/device").c_str());
        ASSERT_TRUE(WriteFreshMachineSettings(dir_ + "/bin"));
        ASSERT_EQ(QmmsList_Init(), 1);
        jar_ = readBytes(MOVANE_PANEL_JAR);
        ASSERT_FALSE(jar_.empty());
        // the VM program ends each MIDlet with a key, once it has shown it
        writeText(dir_ + "/vm.input", "800 frame run\n1000 key press 5\n1050 key release 5\n");
    }
    void TearDown() override {
        QmmsList_Uninit();
        RegistrySetFile(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    SuiteSpec panel(const std::string& name, int midlets = 1) {
        SuiteSpec s;
        s.name = name;
        s.jar = jar_;
        s.midlets.push_back({name, "", "Panel"});
        if (midlets > 1) s.midlets.push_back({name + " Two", "", "PanelTwo"});
        return s;
    }
    // Writes the store back, so that the programs find it.
    void storeDone() { QmmsList_Uninit(); }
    std::vector<std::string> env(const std::string& script, const std::string& vmScript) {
        return {
            "MOVANE_REGISTRY=" + dir_ + "/registry.reg",
            "MOVANE_DEVICE_ROOT=" + dir_ + "/device",
            "MOVANE_RUNTIME_DIR=" + dir_ + "/run",
            "SDL_VIDEODRIVER=dummy",
            "SDL_AUDIODRIVER=dummy",
            "MOVANE_AMS_SCRIPT=" + script,
            "MOVANE_AMS_FRAMES=" + dir_ + "/frames",
            "MOVANE_INPUT=" + vmScript,
            "MOVANE_FRAMES=" + dir_ + "/vmframes",
            std::string("MOVANE_AMS_WAIT_MS=") + (getenv("MOVANE_AMS_WAIT_MS") ? getenv("MOVANE_AMS_WAIT_MS") : "")};
    }
    // Runs the manager with the script; its exit status.
    int runManager(const std::string& script, std::vector<std::string> args = {}) {
        writeText(dir_ + "/ams.script", script);
        args.insert(args.begin(), MOVANE_AMS_PROGRAM);
        Program ams(args, env(dir_ + "/ams.script", dir_ + "/vm.input"), out(), err());
        int status = ams.wait();
        vmLeft_ = ams.vmLeft;
        return status;
    }
    std::string out() { return dir_ + "/out.txt"; }
    std::string err() { return dir_ + "/err.txt"; }
    std::string dir_;
    std::vector<uint8_t> jar_;
    bool vmLeft_ = false;
};

TEST_F(AmsPrograms, AnEmptyStoreShowsItsPlaceholderWithTheItemsGrey) {
    storeDone();
    ASSERT_EQ(runManager("wait list\nprint rows\nprint menu\nframe empty\nexit\n"), 0) << readText(err());
    EXPECT_EQ(told(out()),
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
    EXPECT_EQ(told(out()),
              "row Alpha\nrow Beta\nrow Gamma\n"
              "started Alpha Panel\nended Alpha Panel\n"
              "row Gamma\nrow Gamma Two\n"
              "started Gamma PanelTwo\nended Gamma PanelTwo\n"
              "state 2\n")
        << readText(err());
    EXPECT_EQ(linesWith(out(), "shown "), "shown 0\nshown 1\n") << "off the desktop while the MIDlet ran";
    EXPECT_FALSE(vmLeft_);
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
    EXPECT_EQ(told(out()), "state 2\nstarted Beta Panel\nended Beta Panel\n");
}

TEST_F(AmsPrograms, TheManagerBindsToARunningVmProgram) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    std::vector<std::string> e = env("", dir_ + "/vm.input");
    Program vm({MOVANE_VM_PROGRAM}, e, dir_ + "/vmout.txt", dir_ + "/vmerr.txt");
    writeText(dir_ + "/ams.script", "wait vm\nwait list\nkey Return\nwait running\nwait list\nexit\n");
    e[5] = "MOVANE_AMS_SCRIPT=" + dir_ + "/ams.script";
    // the VM program's window exists (its class socket) before the manager looks for it
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!hasEntry(dir_ + "/run", "Movane_VM") && std::chrono::steady_clock::now() < end) usleep(10000);
    ASSERT_TRUE(hasEntry(dir_ + "/run", "Movane_VM"));
    Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    EXPECT_EQ(told(out()), "") << "the MIDlet ran in the VM program already there";
    EXPECT_EQ(told(dir_ + "/vmout.txt"), "started Alpha Panel\nended Alpha Panel\n");
    EXPECT_EQ(vm.wait(), 0) << "the manager's exit kills it";
}

TEST_F(AmsPrograms, AVmProgramKilledWhileAMidletRunsBringsTheListBack) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    // the MIDlet is never ended by its script
    writeText(dir_ + "/vm.input", "800 frame run\n");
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

TEST_F(AmsPrograms, AVmProgramThatCannotStartLeavesTheListUsable) {
    ASSERT_GE(installSuite(panel("Alpha")), 0);
    storeDone();
    unlink((dir_ + "/bin/Movane_VM").c_str());
    ASSERT_EQ(runManager("wait list\nkey Return\nwait list\nprint rows\nexit\n"), 0) << readText(err());
    EXPECT_NE(readText(err()).find("AmsWnd: Load VM Failed"), std::string::npos) << readText(err());
    EXPECT_EQ(told(out()), "row Alpha\n");
}

TEST_F(AmsPrograms, AScriptStepThatWaitsInVainEndsTheRunWithItsLine) {
    storeDone();
    setenv("MOVANE_AMS_WAIT_MS", "300", 1);
    int status = runManager("wait list\nwait midlets\n");
    unsetenv("MOVANE_AMS_WAIT_MS");
    ASSERT_EQ(status, 3);
    EXPECT_NE(readText(err()).find("line 2: still not midlets"), std::string::npos) << readText(err());
}

// movane-install: a suite into the store of MOVANE_DEVICE_ROOT and MOVANE_REGISTRY through
// the store's install request; every failure a line on standard error and status 1, the
// store left as it was.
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
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string deviceRoot;  // empty: the test's store
        int status;
        const char* says;  // on standard error
    };
    const std::string missing = dir_ + "/missing.jad";
    const Case failures[] = {
        {"no arguments", {}, "", 1, "usage: movane-install <jad> <jar>"},
        {"one argument", {jad}, "", 1, "usage: movane-install <jad> <jar>"},
        {"three arguments", {jad, jar, jar}, "", 1, "usage: movane-install <jad> <jar>"},
        {"no descriptor file", {missing, jar}, "", 1, "cannot read"},
        {"no JAR file", {jad, dir_ + "/missing.jar"}, "", 1, "cannot read"},
        {"JAR size differs", {dir_ + "/wrong-size.jad", jar}, "", 1, "was not installed: status 904"},
        {"descriptor without a name", {dir_ + "/no-name.jad", jar}, "", 1, "was not installed: status 906"},
        {"not a JAR", {jad, dir_ + "/not-a.jar"}, "", 1, "was not installed: status 907"},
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
    writeText(dir_ + "/vm.input", "800 key press *\n850 key release *\n");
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
            script +=
                "key F2\npause 100\nkey Down\npause 50\nkey Right\npause 50\nkey Down\npause 50\nkey Down\n"
                "pause 50\nkey Return\npause 300\n";
            for (int i = 0; i < 8; i++) script += "key Down\npause 50\n";
            script += std::string(c.change) + "pause 100\nkey F1\npause 200\n";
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

}  // namespace
