/*
 * Runs the media client's folder scan against a scripted USB disk and checks the files reported,
 * the requests sent, the end reason and the tree nodes left over. Many tests fill a scripted_disk,
 * start the scan and call run, which alternates disk answers with media_tick on a fake clock.
 * Others step the exchange by hand or deliver item packets without a disk, to hit one precise
 * moment. Results are read from the shared event log, which the fixture clears before each test.
 */
#include "media_test_support.h"

using namespace media_test;

namespace {

TEST_F(MediaTest, two_files_and_a_folder_with_one_file_give_three_songs) {
    scripted_disk disk;
    // F is the last root entry, so the client queries after indexes 0 and 1 but not after 2. The
    // single entry of folder 7 is already marked last, so that folder is opened without a query.
    disk.folders[0] = {{"a.mp3", false, 101}, {"b.mp3", false, 102}, {"F", true, 7}};
    disk.folders[7] = {{"c.mp3", false, 103}};
    media_scan_start();
    EXPECT_TRUE(media_scanning());
    run(disk, 500);
    EXPECT_FALSE(media_scanning());
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_COMPLETE);
    EXPECT_EQ(events().finished_count, 3);
    EXPECT_EQ(media_song_count_found(), 3);
    EXPECT_EQ(events().files, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(events().first_flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(events().file_folders, (std::vector<std::string>{"ROOT", "ROOT", "F"}));
    EXPECT_EQ(disk.opened, (std::vector<uint32_t>{0, 7}));
    EXPECT_EQ(disk.queried, (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(MediaTest, the_walk_is_depth_first_listing_a_folder_before_opening_its_subfolders) {
    scripted_disk disk;
    // x.mp3 sits between two folders to show that A is only remembered while the root is still
    // being listed. A1 then comes before B, because a folder's own subfolders are finished before
    // its sibling.
    disk.folders[0] = {{"A", true, 1}, {"x.mp3", false, 50}, {"B", true, 2}};
    disk.folders[1] = {{"A1", true, 11}, {"a.mp3", false, 51}};
    disk.folders[11] = {{"deep.mp3", false, 52}};
    disk.folders[2] = {{"b.mp3", false, 53}, {"b2.mp3", false, 54}};
    media_scan_start();
    run(disk, 1000);
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_COMPLETE);
    EXPECT_EQ(disk.opened, (std::vector<uint32_t>{0, 1, 11, 2}));
    EXPECT_EQ(events().files, (std::vector<std::string>{"x.mp3", "a.mp3", "deep.mp3", "b.mp3", "b2.mp3"}));
    EXPECT_EQ(events().first_flags, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(events().finished_count, 5);
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(MediaTest, an_empty_folder_is_left_after_about_100_ms_and_its_sibling_opened) {
    scripted_disk disk;
    disk.folders[0] = {{"Empty", true, 1}, {"Full", true, 2}};
    disk.folders[1] = {};
    disk.folders[2] = {{"song.mp3", false, 60}};
    media_scan_start();
    run(disk, 1000);
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_COMPLETE);
    ASSERT_EQ(disk.opened, (std::vector<uint32_t>{0, 1, 2}));
    // The upper bound leaves room for a few of run's 10 ms passes on top of the 100 ms wait.
    const uint32_t waited = disk.open_times[2] - disk.open_times[1];
    EXPECT_GE(waited, 100u);
    EXPECT_LE(waited, 140u);
    EXPECT_EQ(events().files, (std::vector<std::string>{"song.mp3"}));
}

TEST_F(MediaTest, an_empty_root_ends_the_scan_with_no_songs) {
    scripted_disk disk;
    disk.folders[0] = {};
    media_scan_start();
    run(disk, 500);
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_COMPLETE);
    EXPECT_EQ(events().finished_count, 0);
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(MediaTest, without_answers_the_request_is_sent_ten_more_times_2_s_apart_then_reason_2) {
    scripted_disk disk;
    disk.answering = false;
    media_scan_start();
    // Eleven requests with gaps of at most 2100 ms need about 23100 ms, so 30000 ms also covers
    // the wait after the last one.
    run(disk, 30000, 100);
    EXPECT_FALSE(media_scanning());
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_NO_ANSWER);
    ASSERT_EQ(disk.opened.size(), 11u);
    for (size_t i = 1; i < disk.open_times.size(); ++i) {
        // The timeout must be exceeded, not just reached. With passes 100 ms apart nothing is sent
        // at 2000 ms and the request goes out again at 2100 ms.
        EXPECT_GT(disk.open_times[i] - disk.open_times[i - 1], 2000u);
        EXPECT_LE(disk.open_times[i] - disk.open_times[i - 1], 2100u);
    }
    for (uint32_t id : disk.opened)
        EXPECT_EQ(id, 0u);
}

TEST_F(MediaTest, a_lost_item_answer_is_asked_again_after_the_same_index) {
    scripted_disk disk;
    disk.folders[0] = {{"a.mp3", false, 1}, {"b.mp3", false, 2}};
    media_scan_start();
    disk.serve();
    disk.flush();
    tick_fake_advance(10);
    media_tick(); // the first item arrives, the query after index 0 goes out
    disk.answering = false;
    disk.serve(); // its answer is lost
    ASSERT_EQ(disk.queried, (std::vector<uint16_t>{0}));
    disk.answering = true;
    run(disk, 2500);
    // The disk logs the lost query as well, so the repeat shows up as a second 0.
    EXPECT_EQ(disk.queried, (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_COMPLETE);
    EXPECT_EQ(events().finished_count, 2);
}

TEST_F(MediaTest, user_commands_less_than_2_s_apart_pause_the_scan) {
    scripted_disk disk;
    disk.answering = false;
    media_scan_start();
    const size_t before = sent().size();
    for (int i = 0; i < 8; ++i) {
        media_play();
        // Eight rounds of 1500 ms make 12000 ms without an answer, enough for several retries, yet
        // each command comes before the 2 s pause of the previous one has run out.
        run(disk, 1500, 100);
    }
    // Only the eight user commands went out: no retries.
    EXPECT_EQ(sent().size(), before + 8);
    EXPECT_TRUE(media_scanning());

    // Packets are not consumed while paused either.
    deliver_stream(item_packet(1, 0, 0x41, 5, text_bytes("late.mp3")));
    media_play();
    tick_fake_advance(10);
    media_tick();
    EXPECT_GT(media_ring_count(), 0u);
    EXPECT_TRUE(events().files.empty());
    // This makes 2010 ms since the last media_play, so the pause is over and the packet still held
    // in the ring is read.
    tick_fake_advance(2000);
    media_tick();
    EXPECT_EQ(events().files, (std::vector<std::string>{"late.mp3"}));
}

TEST_F(MediaTest, a_second_scan_start_only_warns) {
    media_log_level = 2;
    media_scan_start();
    const size_t before = sent().size();
    ::testing::internal::CaptureStdout();
    media_scan_start();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[WARNING] scanner is working!\n");
    EXPECT_EQ(sent().size(), before);
}

TEST_F(MediaTest, stopping_a_scan_frees_the_tree_and_reports_reason_1_with_the_songs_so_far) {
    scripted_disk disk;
    disk.folders[0] = {{"A", true, 1}, {"B", true, 2}, {"s.mp3", false, 3}, {"t.mp3", false, 4}};
    media_scan_start();
    // 35 ms in 10 ms steps are four passes, enough for subfolders to join the root in the tree.
    run(disk, 35);
    EXPECT_GT(media_live_nodes(), 1);
    media_log_level = 3;
    ::testing::internal::CaptureStdout();
    media_scan_stop();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_STOPPED);
    EXPECT_EQ(media_live_nodes(), 0);
    EXPECT_NE(out.find("[INFO] finished!\n[INFO] memory leak count: 0\n[INFO] song count: "),
              std::string::npos)
        << out;
    // The old reason is overwritten so that a second finish event could not go unnoticed.
    events().finished_reason = -1;
    media_scan_stop();
    EXPECT_EQ(events().finished_reason, -1) << "no event without a running scan";
}

TEST_F(MediaTest, info_lines_trace_the_walk) {
    scripted_disk disk;
    disk.folders[0] = {{"a.mp3", false, 101}, {"F", true, 7}};
    disk.folders[7] = {{"c.mp3", false, 103}};
    media_log_level = 3;
    ::testing::internal::CaptureStdout();
    media_scan_start();
    run(disk, 300);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[INFO] enter folder: ROOT\n"
                   "[INFO] got first file: a.mp3\n"
                   "[INFO] query item: 0\n"
                   "[INFO] got next folder: F\n"
                   "[INFO] enter folder: F\n"
                   "[INFO] got first file: c.mp3\n"
                   "[INFO] exit folder: F\n"
                   "[INFO] finished!\n"
                   "[INFO] memory leak count: 0\n"
                   "[INFO] song count: 2\n");
}

TEST_F(MediaTest, a_playing_file_packet_is_reported_during_a_scan_without_disturbing_it) {
    scripted_disk disk;
    disk.folders[0] = {{"a.mp3", false, 1}, {"b.mp3", false, 2}};
    media_scan_start();
    // Type 0 marks the playing file, not an answer to the scan. It is delivered before the disk
    // has answered the open request, so the client meets it while waiting for the first item and
    // must not count it as a third song.
    deliver_stream(item_packet(0, 4, 0x01, 77, text_bytes("now.mp3")));
    run(disk, 300);
    EXPECT_EQ(events().playing_name, "now.mp3");
    EXPECT_EQ(events().finished_count, 2);
}

TEST_F(MediaTest, a_handler_that_stops_the_scan_from_on_item_found_is_safe) {
    scripted_disk disk;
    disk.folders[0] = {{"a.mp3", false, 1}, {"b.mp3", false, 2}};
    media_events e = recording_events();
    // The recorder for the finish event stays in place, so the reason is still seen. The stop
    // comes while the client is still handling the item, and the tree is freed during that call.
    e.on_item_found = [](const media_tree_node *, const char *, uint32_t, uint16_t, bool) {
        media_scan_stop();
    };
    media_set_events(&e);
    media_scan_start();
    run(disk, 300);
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_STOPPED);
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(MediaTest, a_disk_with_more_folders_than_the_tree_may_hold_ends_with_reason_3) {
    // One folder listing that never ends: every answer is another folder, never the last.
    media_scan_start();
    for (uint32_t n = 0; media_scanning() && n < 70000; ++n) {
        // Flags 0x00 mean a folder that is not the last entry. The index wraps to 0 at 65536.
        // Steps of 1 ms stay far below the 2 s timeout, and the bound of 70000 ends the loop if
        // the scan does not end by itself.
        deliver_stream(item_packet(1, static_cast<uint16_t>(n), 0x00, 1000u + n, text_bytes("d")));
        tick_fake_advance(1);
        media_tick();
    }
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_NO_MEMORY);
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(MediaTest, deeply_nested_folders_are_walked_and_freed_without_recursion) {
    scripted_disk disk;
    const uint32_t depth = 3000;
    for (uint32_t d = 0; d < depth; ++d)
        disk.folders[d] = {{"n", true, d + 1}};
    disk.folders[depth] = {{"bottom.mp3", false, 9}};
    media_scan_start();
    // 70000 ms are 7000 passes for 3001 folders, a little over two per folder, so a larger depth
    // needs more time here.
    run(disk, 70000);
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_COMPLETE);
    EXPECT_EQ(events().files, (std::vector<std::string>{"bottom.mp3"}));
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(MediaTest, an_empty_folder_answer_while_listing_ends_the_folder) {
    scripted_disk disk;
    disk.folders[0] = {{"a.mp3", false, 1}, {"b.mp3", false, 2}};
    media_scan_start();
    // The disk serves just the open request. It never reads the query after index 0, so b.mp3
    // cannot arrive and the count of 1 comes from a.mp3.
    disk.serve();
    disk.flush();
    tick_fake_advance(10);
    media_tick(); // the first item arrives, the query after index 0 goes out
    // Instead of the item after index 0, the mixer says the folder has nothing more.
    deliver_stream(item_packet(2, 0, 0, 0, {}));
    tick_fake_advance(10);
    media_tick();
    EXPECT_FALSE(media_scanning());
    EXPECT_EQ(events().finished_reason, MEDIA_SCAN_END_COMPLETE);
    EXPECT_EQ(events().finished_count, 1);
}

} // namespace
