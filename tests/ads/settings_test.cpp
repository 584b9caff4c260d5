/*
 * Checks the three ways ad settings come in: a line of words, a JSON file and the console's "ads"
 * command. Words and files both give a Parsed, which tests true when it can be used and otherwise
 * carries an error text. Parsing alone changes nothing in force; configure(), reset() or the
 * console does that, and settings() shows the result. SetUp starts a new process and resets the
 * ads, so no test sees another's settings or live ads.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ads/ads.h"
#include "platform/app/console.h"
#include "platform/app/process.h"
#include "platform/scene/resources.h"
#include "tests/temp_path.h"

namespace vd::ads {
namespace {

class AdsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        start_process();
        reset();
    }
};

TEST_F(AdsSettingsTest, words_set_the_network_and_the_ad_units) {
    const Settings base;
    Parsed p = parse_settings("fill=0 delay=0.5 outcome=close", base);
    ASSERT_TRUE(p) << p.error;
    EXPECT_FALSE(p.settings.fill);
    EXPECT_DOUBLE_EQ(p.settings.delay, 0.5);
    EXPECT_EQ(p.settings.outcome, Outcome::Close);

    // The first result is the base here, so this text is laid over it: fill goes from false to
    // true and delay stays at 0.5. The word "both" has no value of its own in Outcome and reads as
    // Reward.
    p = parse_settings("outcome=both fill=true video_unit=test-unit", p.settings);
    ASSERT_TRUE(p) << p.error;
    EXPECT_TRUE(p.settings.fill);
    EXPECT_DOUBLE_EQ(p.settings.delay, 0.5);  // untouched keys keep the base
    EXPECT_EQ(p.settings.outcome, Outcome::Reward);
    EXPECT_EQ(p.settings.video_unit, "test-unit");
    EXPECT_EQ(parse_settings("outcome=nofill", base).settings.outcome, Outcome::NoFill);
}

TEST_F(AdsSettingsTest, a_bad_word_refuses_the_whole_text_and_names_itself) {
    const struct {
        const char* words;
        const char* message;
    } cases[] = {
        {"fill=2", "'fill=2': fill is 1, 0, true or false"},
        {"delay=-1", "'delay=-1': delay is seconds"},
        {"delay=soon", "'delay=soon': delay is seconds"},
        {"delay=nan", "'delay=nan': delay is seconds"},
        {"delay=", "'delay=': delay is seconds"},
        {"outcome=win", "'outcome=win': outcome is reward, both, close or nofill"},
        {"speed=3", "'speed=3': unknown setting 'speed'"},
        {"fill", "'fill': expected key=value"},
        {"banner_unit=", "'banner_unit=': banner_unit is a non-empty text"},
        {"fill=0 delay=x", "'delay=x'"},
    };
    // Messages are matched as parts of the error. In "fill=0 delay=x" the first word is good and
    // the second is not; fill must still be true afterwards, which shows that the good word was
    // not applied on its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const Parsed p = parse_settings(c.words, Settings{});
        EXPECT_FALSE(p);
        EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
        EXPECT_TRUE(p.settings.fill);  // nothing of a refused text is applied
    }
}

TEST_F(AdsSettingsTest, the_shipped_settings_file_names_every_ad_unit_and_a_new_process_reads_it) {
    const Parsed file = read_settings(default_content_root() + "/settings.json");
    ASSERT_TRUE(file) << file.error;
    EXPECT_FALSE(file.settings.banner_unit.empty());
    EXPECT_FALSE(file.settings.interstitial_unit.empty());
    EXPECT_FALSE(file.settings.video_unit.empty());

    // Default settings replace those in force first, so the values compared below have to come
    // from reset() reading the file again.
    configure({});
    reset();
    EXPECT_EQ(settings().video_unit, file.settings.video_unit);
    EXPECT_DOUBLE_EQ(settings().delay, file.settings.delay);
}

TEST_F(AdsSettingsTest, a_bad_settings_file_is_refused_with_the_file_and_the_field) {
    const std::string path = vd::tests::temp_path("ads_settings.json").string();
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"ads": {"delay": "soon"}})", "ads: field 'delay': expected a number"},
        {R"({"ads": {"delay": -2}})", "ads: field 'delay': delay is seconds"},
        {R"({"ads": {"fill": 1}})", "ads: field 'fill': expected true or false"},
        {R"({"ads": {"video_unit": 7}})", "ads: field 'video_unit': expected a text"},
        {R"({"ads": {"speed": 1}})", "unknown setting 'speed'"},
        {R"({"ads": [})", "not valid JSON"},
        {R"({"network": {}})", "field 'ads': expected an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases share one path. The temporary stream truncates the file, and closes it at the
        // end of this statement, so read_settings() finds the whole text of this case and nothing
        // of the last.
        std::ofstream(path) << c.text;
        const Parsed p = read_settings(path);
        EXPECT_FALSE(p);
        // rfind() from position 0 can match only at the start, so this asks that the error begins
        // with the path.
        EXPECT_EQ(p.error.rfind(path + ": ", 0), 0u) << p.error;
        EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
    }
    EXPECT_NE(read_settings(path + ".missing").error.find("cannot read"), std::string::npos);
}

TEST_F(AdsSettingsTest, the_console_changes_the_settings_and_reports_the_live_ads) {
    install_console();
    Console console;

    const auto changed = console.execute("ads fill=0 delay=0.5 outcome=close");
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)["settings"]["outcome"], "close");
    EXPECT_FALSE(settings().fill);
    EXPECT_DOUBLE_EQ(settings().delay, 0.5);

    const auto refused = console.execute("ads outcome=win");
    // A refused command still returns a value; its "error" field holds the reason. The outcome
    // stays Close from the command before.
    EXPECT_NE((*refused)["error"].get<std::string>().find("outcome=win"), std::string::npos);
    EXPECT_EQ(settings().outcome, Outcome::Close);

    // Both handles are temporaries and gone after their statement, yet the report below still
    // lists the two ads: dropping a handle does not destroy its ad. Neither was loaded or shown,
    // and the banner, which starts out shown, is hidden here so that its "shown" reads false.
    Banner::make(settings().banner_unit, kStandardBanner, Position::Top).hide();
    Interstitial::make(settings().interstitial_unit);
    const auto report = *console.execute("ads");
    ASSERT_EQ(report["banners"].size(), 1u);
    EXPECT_EQ(report["banners"][0]["position"], "top");
    EXPECT_EQ(report["banners"][0]["unit"], settings().banner_unit);
    EXPECT_EQ(report["banners"][0]["loaded"], false);
    EXPECT_EQ(report["banners"][0]["shown"], false);
    EXPECT_EQ(report["banners"][0]["size"], nlohmann::json({320, 50}));
    ASSERT_EQ(report["interstitials"].size(), 1u);
    EXPECT_EQ(report["interstitials"][0]["shown"], false);
    EXPECT_EQ(report["video"]["state"], "idle");
    EXPECT_EQ(report["settings"]["delay"], 0.5);
}

}  // namespace
}  // namespace vd::ads
