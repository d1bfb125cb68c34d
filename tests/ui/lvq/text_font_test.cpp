// The built-in text font: Montserrat Medium from the build tree, and a clear fallback without it.
#include "widgets/lvq/font.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>

#include <string>

using namespace lvq;

namespace {

TEST(TextFont, the_built_in_sizes_are_montserrat_medium) {
    for (int px : {14, 16, 18, 20, 24, 36}) {
        SCOPED_TRACE(px);
        const Font *f = font_montserrat(px);
        ASSERT_NE(f, nullptr);
        // QFontInfo reports the font Qt really uses, so a substitute for a missing Montserrat
        // fails here; QFont itself would only repeat the request.
        const QFontInfo info(f->qfont);
        EXPECT_EQ(info.family().toStdString(), "Montserrat");
        EXPECT_EQ(info.styleName().toStdString(), "Medium");
        EXPECT_EQ(info.pixelSize(), px);
    }
}

struct lookup_case {
    const char *what;
    const char *file_content; // null: no file at all
    const char *message;      // part of what standard error says
};

TEST(TextFont, a_missing_or_broken_file_falls_back_with_a_message) {
    const lookup_case cases[] = {
        {"no file", nullptr, "Montserrat-Medium.ttf not found in"},
        {"empty file", "", "is not a usable font file"},
        {"not a font", "this is not a TrueType font", "is not a usable font file"},
    };
    for (const lookup_case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Null skips the file; the empty string still creates one, of zero bytes, and the two lead
        // to different messages.
        if (c.file_content) {
            QFile f(dir.filePath(QString::fromLatin1(TEXT_FONT_FILE_NAME)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // f is closed when this block ends, which puts the content on disk before the lookup
            // reads it.
            f.write(c.file_content);
        }
        testing::internal::CaptureStderr();
        const QString family = font_find_text_family({dir.path()}, QStringLiteral("Fallback Sans"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(family.toStdString(), "Fallback Sans");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // and it always ends by naming the fallback
        EXPECT_NE(err.find("Fallback Sans"), std::string::npos) << err;
    }
}

TEST(TextFont, the_first_directory_with_a_usable_file_wins) {
    QTemporaryDir broken, good;
    ASSERT_TRUE(broken.isValid() && good.isValid());
    QFile junk(broken.filePath(QString::fromLatin1(TEXT_FONT_FILE_NAME)));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    // junk lives until the test ends, so it is closed by hand; otherwise the lookup could find the
    // file still empty.
    junk.close();
    // The real file, from the build tree the tests were built in.
    const QString real = QStringLiteral(KTM20_TEST_FONT_DIR "/") + QString::fromLatin1(TEXT_FONT_FILE_NAME);
    // Stops here when the font is not in the build tree, rather than failing later on the family
    // name.
    ASSERT_TRUE(QFile::exists(real)) << real.toStdString();
    ASSERT_TRUE(QFile::copy(real, good.filePath(QString::fromLatin1(TEXT_FONT_FILE_NAME))));
    testing::internal::CaptureStderr();
    // The search has to go past a directory that does not exist and one whose file is unusable
    // before it comes to the good one.
    const QString family = font_find_text_family({QStringLiteral("/nonexistent"), broken.path(), good.path()},
                                                 QStringLiteral("Fallback Sans"));
    // Ends the capture and drops the text, as only the family found matters here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(family.toStdString(), "Montserrat");
}

} // namespace
