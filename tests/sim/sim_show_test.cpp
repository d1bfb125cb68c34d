// Show files in the simulator: taken from and applied to its store, loaded at start with --show,
// saved and opened over the control channel.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/byte_order.h"
#include "sim_client.h"
#include "sim_engine.h"
#include "sim_show.h"

namespace {

// Builds a show whose values can be worked out from their position, so a test can tell a misplaced
// word from a right one. Live word i is i * 3 + 1, so word 300 is 901. Word i of array entry n is
// i + 1000 * (n + 1) in the scenes, so word 10 of entry 2, named "Song 3", is 3010.
std::unique_ptr<show_data> prepared_show() {
    auto s = std::make_unique<show_data>();
    show_defaults(s.get());
    show_name_set(s->device_name, sizeof s->device_name, "Club Stage");
    for (size_t i = 0; i < PARAM_COUNT; ++i)
        s->words[i] = static_cast<uint16_t>(i * 3 + 1);
    strcpy(s->strip_names[3], "Kick");
    strcpy(s->strip_names[39], "Last");
    for (int n = 0; n < SHOW_SCENE_COUNT; ++n) {
        snprintf(s->scenes[n].name, SHOW_NAME_FIELD, "Song %d", n + 1);
        snprintf(s->scenes[n].strip_names[0], SHOW_NAME_FIELD, "Vox %d", n + 1);
        for (size_t i = 0; i < PARAM_COUNT; ++i)
            s->scenes[n].words[i] = static_cast<uint16_t>(i + 1000 * (n + 1));
    }
    return s;
}

// A failed save is recorded as a test failure with its reason, but the path is returned all the
// same and the test goes on.
std::string write_show(const temp_dir &dir, const char *name, const show_data &show) {
    const std::string path = (dir.path / name).string();
    std::string why;
    EXPECT_TRUE(show_file_save(path.c_str(), show, &why)) << why;
    return path;
}

TEST(SimShow, a_show_applied_to_a_store_comes_back_whole_except_the_mixers_own_words) {
    auto store = std::make_unique<sim_store>();
    sim_store_defaults(store.get(), "unnamed", "pw12");
    // From here to the password copy, the store gets values that differ from the show's, so that
    // keeping them can be told from overwriting them. The show holds 6811 in word 2270 and 169 in
    // word 56.
    strcpy(store->settings[SET_AP_KEY], "keep-this-key");
    store->image[PARAM_PANEL_LOCK] = 1;
    store->image[2270] = 0x8001;
    store->image[56] = 0;
    const sim_password password = store->password;

    auto show = prepared_show();
    sim_store_apply_show(store.get(), *show);
    auto back = std::make_unique<show_data>();
    sim_show_from_store(store.get(), back.get());

    EXPECT_STREQ(back->device_name, "Club Stage");
    EXPECT_STREQ(back->strip_names[3], "Kick");
    EXPECT_STREQ(back->strip_names[39], "Last");
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
        // These words belong to the mixer and are left out of the comparison; the checks after the
        // loop cover some of them by hand.
        const bool owned = i == 56 || (i >= 2269 && i <= 2280);
        if (!owned) {
            EXPECT_EQ(back->words[i], show->words[i]) << i;
        }
    }
    EXPECT_EQ(back->words[PARAM_PANEL_LOCK], 1) << "a file never unlocks the panel";
    EXPECT_EQ(back->words[2270], 0x8001);
    EXPECT_EQ(back->words[56], 0) << "the factory-reset register is not written by a file";
    // The scenes are compared byte for byte, without the exceptions made for the live words: a
    // scene keeps its own values even at the positions the mixer owns.
    EXPECT_EQ(memcmp(back->scenes, show->scenes, sizeof show->scenes), 0);
    EXPECT_STREQ(store->settings[SET_AP_KEY], "keep-this-key");
    // Both the stored bytes and the check with the old password must be unaffected by the show.
    EXPECT_EQ(memcmp(&store->password, &password, sizeof password), 0);
    EXPECT_TRUE(sim_password_check(&store->password, "pw12"));
}

TEST(SimShow, the_device_name_is_kept_when_the_show_has_none_or_one_the_mixer_refuses) {
    const struct {
        const char *in_show;
        const char *after;
    } cases[] = {{"", "Before"}, {"Tab\there", "Before"}, {"New name", "New name"}};
    // Each case gets a fresh store, so a name accepted in one case cannot pass for a kept one in
    // the next.
    for (const auto &c : cases) {
        auto store = std::make_unique<sim_store>();
        sim_store_defaults(store.get(), "Before", "");
        auto show = prepared_show();
        show_name_set(show->device_name, sizeof show->device_name, c.in_show);
        sim_store_apply_show(store.get(), *show);
        EXPECT_STREQ(store->devname, c.after) << c.in_show;
    }
}

TEST(SimShow, a_show_opened_in_a_running_mixer_makes_every_client_read_it_again) {
    auto e = sim_engine_create(sim_config{}, 1000);
    sim_engine_peer_add(e.get(), 1, false, 1000);
    std::vector<uint8_t> f = build_frame(CMD_PARAM_READ, id_list({1}));
    sim_engine_receive(e.get(), 1, f.data(), f.size(), 1000);
    // The reply to the read and the dirty flag are cleared, so that what is found afterwards comes
    // from applying the show.
    e->out.clear();
    e->dirty = false;
    auto show = prepared_show();
    show->words[PARAM_SCENE_CURRENT] = 5;
    sim_engine_apply_show(e.get(), *show, 1000);
    EXPECT_TRUE(e->dirty);
    // One packet is enough: a report of the current scene, not one report for each changed word.
    ASSERT_EQ(e->out.size(), 1u);
    const sim_packet &p = e->out[0];
    // In the frame, byte 2 is the command, bytes 3 and 4 the parameter number and bytes 5 and 6
    // its value, high byte first.
    EXPECT_EQ(p.bytes[2], CMD_PARAM_REPORT);
    EXPECT_EQ(be16_get(p.bytes + 3), PARAM_SCENE_CURRENT);
    EXPECT_EQ(be16_get(p.bytes + 5), 5);
    EXPECT_EQ(sim_engine_word(e.get(), 100, 1000), show->words[100]);
}

TEST(SimShow, the_control_channel_saves_and_opens_shows) {
    temp_dir dir;
    sim_instance sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_EQ(sim.control("strip 7 Bass"), "OK");
    EXPECT_EQ(sim.control("set 300 4242"), "OK");
    const std::string saved = (dir.path / "saved.ktshow").string();
    EXPECT_EQ(sim.control("show save " + saved), "OK");
    // The saved file is read back directly with show_file_load, so the result does not depend on
    // the simulator's own way of opening it.
    auto show = std::make_unique<show_data>();
    ASSERT_EQ(show_file_load(saved.c_str(), show.get()), SHOW_READ_OK);
    EXPECT_STREQ(show->strip_names[7], "Bass");
    EXPECT_EQ(show->words[300], 4242);

    const std::string prepared = write_show(dir, "prepared.ktshow", *prepared_show());
    EXPECT_EQ(sim.control("show open " + prepared), "OK");
    EXPECT_EQ(sim.control("strip 3"), "OK Kick");
    // 300 * 3 + 1 = 901 replaces the 4242 set above.
    EXPECT_EQ(sim.control("get 300"), "OK 300=901");
    EXPECT_EQ(sim.control("scene name 3"), "OK Song 3");
    // Scenes count from 1 on the control channel, so scene 3 is array entry 2 and its word 10 is
    // 10 + 3000. Strips use the array index as it is.
    EXPECT_EQ(sim.control("scene word 3 10"), "OK 3010");

    // A damaged file changes nothing.
    std::vector<uint8_t> bytes = show_file_encode(*show);
    // The bytes come from the first saved show, which has 4242 in word 300 and no "Kick". If any
    // of it were applied, the last two checks would notice.
    bytes[1000] ^= 1;
    const std::string damaged = (dir.path / "damaged.ktshow").string();
    FILE *out = fopen(damaged.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    EXPECT_EQ(sim.control("show open " + damaged), "ERR Show file damaged!");
    EXPECT_EQ(sim.control("strip 3"), "OK Kick");
    EXPECT_EQ(sim.control("get 300"), "OK 300=901");
}

// ---- the executable with --show ----

struct run_result {
    // Stays -1 when the pipes cannot be made, which no expected status matches.
    int code = -1;
    std::string out, err;
};

// Runs ktm20-sim with the arguments until it prints its UDP port (then asks, then stops it with
// SIGTERM) or ends by itself.
run_result run_sim(const std::vector<std::string> &args, const std::function<void(uint16_t)> &while_up) {
    int out[2], err[2];
    run_result r;
    if (pipe(out) != 0 || pipe(err) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::vector<char *> argv = {const_cast<char *>(KTM20_SIM_BINARY)};
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(KTM20_SIM_BINARY, argv.data());
        _exit(127);
    }
    // With the parent's write ends closed, a read returns 0 once the simulator has ended, which is
    // how the loop below notices a refused start.
    close(out[1]);
    close(err[1]);
    const std::regex port_line("listening on udp 127\\.0\\.0\\.1:(\\d+)");
    std::smatch m;
    bool asked = false;
    // At most 250 passes of 20 ms each; passes that find output are shorter.
    for (int waited = 0; waited < 5000 && !asked; waited += 20) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[512];
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            r.out.append(buf, size_t(n));
        }
        // The search covers all the text so far, because the port line can arrive in pieces.
        // Reading stops after the match, so a message a test looks for in out has to be printed
        // before or together with that line.
        if (std::regex_search(r.out, m, port_line)) {
            // The callback runs here, in the test process, while the simulator is up; the signal
            // is sent after it has returned.
            while_up(uint16_t(std::stoi(m[1])));
            asked = true;
            kill(pid, SIGTERM);
        }
    }
    // Without this, a simulator that runs but printed no port would block waitpid forever. One
    // that has already ended is not reaped yet, so the pid is still its own and the signal does
    // nothing.
    if (!asked) kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    char buf[512];
    ssize_t n;
    // Messages written before the end stay in the pipe, so they can be read after the process is
    // gone, up to end of file.
    while ((n = read(err[0], buf, sizeof buf)) > 0)
        r.err.append(buf, size_t(n));
    close(out[0]);
    close(err[0]);
    // A status above 128 means a signal: 143 would be a SIGTERM that was not handled.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

TEST(SimShow, started_with_a_show_the_mixer_answers_with_its_words_names_and_scenes) {
    temp_dir dir;
    const std::string path = write_show(dir, "gig.ktshow", *prepared_show());
    const std::string state = (dir.path / "state.bin").string();
    // Used for both starts, so the restart is held to exactly the same answers. A failed ASSERT
    // leaves just this lambda; run_sim still stops the process.
    auto ask_all = [](uint16_t port) {
        udp_client c(port);
        auto words = c.ask(CMD_PARAM_READ, id_list({100, 2000}));
        ASSERT_TRUE(words);
        // Words 100 and 2000 follow the formula of prepared_show: 301 and 6001.
        EXPECT_EQ(words->pairs()[0].second, 301);
        EXPECT_EQ(words->pairs()[1].second, 6001);
        EXPECT_EQ(c.ask(CMD_STRIP_NAME_READ, {3})->text(), std::string("\x03Kick\0", 6));
        // Number, six characters and the closing zero make 8 bytes. Scene 3 is array entry 2 here
        // too, while strip 3 above is entry 3.
        EXPECT_EQ(c.ask(CMD_SCENE_NAME_READ, {3})->text(), std::string("\x03Song 3\0", 8));
        auto identity = c.ask(CMD_IDENTITY);
        ASSERT_TRUE(identity);
        EXPECT_NE(identity->text().find("Club Stage"), std::string::npos);
    };
    // The show, the state file and the password are given together here; the second start gets
    // just the state file, so its answers must come from there.
    run_result r = run_sim({"--port", "0", "--show", path, "--state", state, "--password", "pw9"}, ask_all);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("show loaded from " + path), std::string::npos) << r.out;
    // The state file keeps the show: a restart without --show answers the same.
    r = run_sim({"--port", "0", "--state", state}, ask_all);
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(SimShow, a_bad_show_file_ends_the_start_with_a_message_and_status_one) {
    temp_dir dir;
    std::vector<uint8_t> bytes = show_file_encode(*prepared_show());
    // Each case damages a good file in one way, by cutting it short or by changing one byte, and
    // the place decides the message: byte 0 makes it foreign, byte 8 another version, byte 70000
    // damaged.
    const struct {
        const char *what;
        size_t keep;      // bytes kept
        int flip;         // byte changed, -1 none
        const char *text; // in the message
    } cases[] = {
        {"cut", 5000, -1, "Show file incomplete!"},
        {"changed", bytes.size(), 70000, "Show file damaged!"},
        {"version", bytes.size(), 8, "Show file of another version!"},
        {"foreign", bytes.size(), 0, "Not a show file!"},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + long(c.keep));
        // Flipping one bit changes the byte whatever its value was.
        if (c.flip >= 0) bad[size_t(c.flip)] ^= 0x40;
        // The same name serves every case; opening it with "wb" empties it first, so nothing of a
        // longer earlier file remains.
        const std::string path = (dir.path / "bad.ktshow").string();
        FILE *out = fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(bad.data(), 1, bad.size(), out);
        fclose(out);
        bool served = false;
        run_result r = run_sim({"--port", "0", "--show", path}, [&served](uint16_t) { served = true; });
        // The callback runs once the port line is seen, so a flag still false means the start
        // ended before the simulator announced a port.
        EXPECT_FALSE(served) << c.what;
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_NE(r.err.find("show file " + path + ": " + c.text), std::string::npos)
            << c.what << ": " << r.err;
    }
    // A file that is not there at all takes the same way out, with status 1 and its own message.
    run_result r =
        run_sim({"--port", "0", "--show", (dir.path / "missing.ktshow").string()}, [](uint16_t) {});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Cannot read the show file!"), std::string::npos) << r.err;
}

} // namespace
