#include "refine/LLMRefiner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/async/TaskScope.h"
#include "platform/absent/MemoryUserDefaults.h"
#include "refine/LLMProvider.h"
#include "world/ScriptedLLM.h"
#include "world/ScriptedServices.h"

namespace quillet::world {
namespace {

using namespace std::chrono_literals;
using enum DictationOutputMode;
using Outcome = LLMRefiner::Outcome;
using Kind = LLMError::Kind;

constexpr const char* dictated = "嗯那个 the report is due on Monday, no wait, Tuesday";
constexpr const char* edited = "那个 report is due on Tuesday.";

/// The refiner on the virtual clock, before a scripted model.
class Refiner : public ::testing::Test {
protected:
    Refiner() {
        settings.change([](QuilletSettings& record) {
            record.llmEnabled = true;
            record.llmBaseURL = "https://llm.example/v1";
            record.llmModel = "model-1";
        });
        keychain.secrets["llmAPIKey"] = "sk-secret";
    }
    template <class T>
    T await(asio::awaitable<T> task) {
        std::optional<T> result;
        TaskScope tasks(loop);
        auto run = [&]() -> asio::awaitable<void> { result.emplace(co_await std::move(task)); };
        tasks.spawn(run());
        scheduler.advance(60s);
        return std::move(result).value();
    }
    void baseUrl(std::string url) {
        settings.change([&url](QuilletSettings& record) { record.llmBaseURL = url; });
    }
    LLMRefiner::Refined refine(std::string text, DictationOutputMode mode = smart) {
        return await(refiner.refine(std::move(text), mode, {}, ""));
    }
    /// Nothing that was said, and no key, stands in what was logged or told.
    void expectDiscretion(std::string_view told) {
        for (const auto* hidden : {"sk-secret", "Tuesday", "quota of"}) {
            EXPECT_FALSE(sink->has(hidden)) << hidden;
            EXPECT_FALSE(told.contains(hidden)) << told;
        }
    }

    SimLoop loop;
    SimScheduler scheduler{loop};
    ScriptedLLM model{scheduler};
    ScriptedKeychain keychain;
    NotificationCenter notifications;
    MemoryUserDefaults defaults;
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    Log log{sink, Log::PrivateText::hide};
    AppSettings settings{defaults, keychain, notifications, log};
    LLMRefiner refiner{{model, settings, {}, log}};
};

TEST_F(Refiner, SendsTheBodyAsItsModelWantsIt) {
    settings.change([](QuilletSettings& record) { record.llmModel = "openai/gpt-oss-120b"; });
    model.say(edited);
    const auto refined = refine(std::string("  ") + dictated + "\n");
    EXPECT_EQ(refined.outcome, Outcome::rewritten) << refined.why;
    EXPECT_EQ(refined.text, edited);
    const auto& request = model.requests.at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://llm.example/v1/chat/completions");
    EXPECT_EQ(request.timeout, 12s);
    EXPECT_EQ(model.lastHeader("Authorization"), "Bearer sk-secret");
    EXPECT_EQ(model.lastHeader("Content-Type"), "application/json");
    const auto body = model.lastBody();
    EXPECT_EQ(body["max_tokens"], 1500);
    EXPECT_EQ(body["reasoning_effort"], "low");
    EXPECT_EQ(body["messages"].size(), 28U);
    EXPECT_EQ(body["messages"].back()["content"], dictated);
    EXPECT_TRUE(sink->has("<private> -> <private>"));
    expectDiscretion(refined.why);
}

TEST_F(Refiner, AsksNobodyWhereThereIsNothingToAsk) {
    EXPECT_EQ(refine(" hello ", raw).text, " hello ");
    EXPECT_EQ(refine(" \n　").text, " \n　");
    EXPECT_EQ(refine("").outcome, Outcome::notAsked);
    refiner.prewarm();
    EXPECT_EQ(model.prewarmed.size(), 1U);
    const auto off = [this](auto edit) {
        settings.change(edit);
        EXPECT_FALSE(refiner.isConfigured());
        EXPECT_EQ(refine(" hello ").text, " hello ");
        EXPECT_EQ(await(refiner.complete({})).error().message, "LLM not configured");
        refiner.prewarm();
    };
    off([](QuilletSettings& record) { record.llmEnabled = false; });
    off([](QuilletSettings& record) {
        record.llmEnabled = true;
        record.llmBaseURL.clear();
    });
    EXPECT_TRUE(model.requests.empty());
    EXPECT_EQ(model.prewarmed.size(), 1U);
}

TEST_F(Refiner, LosesNoDictationToWhateverTheModelDoes) {
    struct Case {
        std::function<void()> happens;
        Outcome outcome;
        const char* why;
    };
    const auto says = [this](const char* reply) { return [this, reply] { model.say(reply); }; };
    const auto answers = [this](long status, const char* body) {
        return [this, status, body] { model.answer(status, body); };
    };
    const Case cases[] = {
        {answers(500, "quota of sk-secret"), Outcome::failed, "LLM HTTP 500"},
        {answers(204, ""), Outcome::failed, "LLM HTTP 204"},
        {answers(201, "{}"), Outcome::failed, "LLM HTTP 201"},
        {answers(200, "quota of"), Outcome::failed, "LLM response parse failed"},
        {says("<think>endless"), Outcome::failed, "LLM response parse failed"},
        {[this] { model.fail(HttpError::Kind::timedOut, "Timeout was reached"); }, Outcome::failed,
         "Timeout was reached"},
        {says(""), Outcome::rejected, "the reply is empty"},
        {says("due on Tuesday</think>"), Outcome::rejected, "the reply holds the model's thinking"},
        {says("due\non Tuesday"), Outcome::rejected, "contains newline outside a numbered list"},
    };
    for (const auto& one : cases) {
        one.happens();
        const auto refined = refine(dictated);
        EXPECT_EQ(refined.text, dictated) << one.why;
        EXPECT_EQ(refined.outcome, one.outcome) << one.why;
        EXPECT_EQ(refined.why, one.why);
        EXPECT_TRUE(
            sink->has((one.outcome == Outcome::failed ? "Failed: " : "LLM rewrite rejected: ") +
                      refined.why));
    }
    model.say("I cannot know that, sorry.");
    EXPECT_EQ(refine("when is the report due?").why, "the reply answers instead of editing");
    expectDiscretion("");
}

TEST_F(Refiner, TellsTheModelWhatIsRemembered) {
    int asked = 0;
    const auto read = [&asked](int limit) -> asio::awaitable<LLMRefiner::Memory> {
        asked = limit;
        LLMRefiner::Memory memory{{"Quillet"}, "Works with Anna."};
        memory.terms.resize(60, "Term");
        co_return memory;
    };
    LLMRefiner remembering({model, settings, read, log});
    model.say(edited);
    EXPECT_EQ(
        await(remembering.refine(dictated, polish, {"Mail", "", "", {}}, "Dear Anna,")).outcome,
        Outcome::rewritten);
    EXPECT_EQ(asked, 50);
    EXPECT_EQ(model.requests.back().timeout, 30s);
    const auto told = model.lastBody()["messages"][0]["content"].get<std::string>();
    for (const auto* part : {"Quillet, Term", "Works with Anna.", "App: Mail", "Dear Anna,"})
        EXPECT_TRUE(told.contains(part)) << part;
    std::size_t terms = 0;
    for (auto at = told.find("Term"); at != std::string::npos; at = told.find("Term", at + 1))
        ++terms;
    EXPECT_EQ(terms, 49U);
}

TEST_F(Refiner, CommandsAndTranslationsGiveATextOrAnError) {
    model.say("Dear Anna");
    EXPECT_EQ(await(refiner.command("write to Anna", std::nullopt, "")).value(), "Dear Anna");
    EXPECT_EQ(model.requests.back().timeout, 30s);
    model.say("Due Thursday");
    EXPECT_EQ(await(refiner.translate("周四交", "English")).value(), "Due Thursday");
    EXPECT_EQ(model.requests.back().timeout, 30s);
    for (const auto* useless : {"", "hm</think>ok"}) {
        model.say(useless);
        EXPECT_EQ(await(refiner.translate("周四交", "English")).error(), LLMError::parseFailure());
        model.say(useless);
        EXPECT_EQ(await(refiner.command("go", "text", "")).error(), LLMError::parseFailure());
    }
    model.say("Remove the </think>.");
    EXPECT_TRUE(await(refiner.command("say it shorter", "Take out the </think>!", "")));
}

TEST_F(Refiner, SendsAKeyOnlyWhereItBelongsAndManagesWithout) {
    model.say(edited);
    EXPECT_EQ(refine(dictated).outcome, Outcome::rewritten);
    baseUrl("http://[::1]:8800/proxy/v1//");
    model.say(edited);
    EXPECT_EQ(refine(dictated).outcome, Outcome::rewritten);
    EXPECT_EQ(model.requests.back().url, "http://[::1]:8800/proxy/v1/chat/completions");
    EXPECT_FALSE(model.lastHeader("Authorization"));
    keychain.error = Keychain::Error::locked;
    baseUrl("https://llm.example");
    model.say(edited);
    EXPECT_EQ(refine(dictated).outcome, Outcome::rewritten);
    EXPECT_FALSE(model.lastHeader("Authorization"));
    EXPECT_TRUE(sink->has("The API key could not be read"));
}

TEST_F(Refiner, SendsNothingToAnAddressThatIsNone) {
    const std::pair<const char*, const char*> cases[] = {
        {"llm.example/v1", "no http:// or https:// in front"},
        {"sk-secret", "no http:// or https:// in front"},
        {"ftp://llm.example/v1", "neither http:// nor https://"},
        {"https://", "not a complete address"},
        {"https://llm example/v1", "not a complete address"},
        {"https://llm.example/v1\nx", "not a complete address"},
        {"https://[::1/v1", "not a complete address"},
        {"https://me:sk-secret@llm.example/v1", "a user name or a password"},
        {"https://llm.example/v1?key=sk-secret", "goes on with"},
        {"https://llm.example/v1#", "goes on with"},
        {"https://api.cloudflare.com/client/v4/accounts/ACCOUNT_ID/ai/v1", "ACCOUNT_ID"},
        {"   ", "blank"},
    };
    for (const auto& [url, part] : cases) {
        baseUrl(url);
        EXPECT_EQ(await(refiner.complete({})).error().message, "Invalid LLM URL") << url;
        const auto report = await(refiner.testConnection());
        EXPECT_FALSE(report.reachable);
        EXPECT_TRUE(report.sentence.starts_with("Invalid LLM URL: ")) << report.sentence;
        EXPECT_TRUE(report.sentence.contains(part)) << report.sentence;
        expectDiscretion(report.sentence);
        refiner.prewarm();
    }
    EXPECT_TRUE(model.requests.empty());
    EXPECT_TRUE(model.prewarmed.empty());

    settings.change([](QuilletSettings& record) {
        record.llmBaseURL = " https://api.cloudflare.com/client/v4/accounts/ACCOUNT_ID/ai/v1/ ";
        record.cloudflareAccount = "0123456789abcdef0123456789abcdef";
    });
    EXPECT_TRUE(await(refiner.testConnection()).reachable);
    EXPECT_EQ(model.requests.back().url,
              "https://api.cloudflare.com/client/v4/accounts/0123456789abcdef0123456789abcdef/ai/v1"
              "/chat/completions");
}

TEST_F(Refiner, TheConnectionTestSaysWhatIsWrongAndWhatToDo) {
    const auto report = await(refiner.testConnection());
    EXPECT_TRUE(report.reachable);
    EXPECT_EQ(report.sentence, "model-1 answers.");
    EXPECT_EQ(model.requests.back().timeout, 20s);
    EXPECT_EQ(model.lastBody()["max_tokens"], 300);
    const auto sentence = [this] {
        const auto failed = await(refiner.testConnection());
        EXPECT_FALSE(failed.reachable);
        expectDiscretion(failed.sentence);
        return failed.sentence;
    };
    const std::pair<long, const char*> statuses[] = {
        {401, "LLM HTTP 401: The server refuses the key"}, {404, "LLM HTTP 404: The server has no"},
        {429, "LLM HTTP 429: Too many requests"},          {302, "LLM HTTP 302: The server sends"},
        {503, "LLM HTTP 503: The server has trouble"},     {418, "LLM HTTP 418"}};
    for (const auto& [status, start] : statuses) {
        model.answer(status, "quota of sk-secret");
        EXPECT_TRUE(sentence().starts_with(start)) << status;
    }
    model.fail(HttpError::Kind::unreachable, "SSL peer certificate or SSH remote key was not OK");
    EXPECT_TRUE(sentence().contains("not OK: The server's certificate is not trusted"));
    model.answer(200, "<html>quota of</html>");
    EXPECT_TRUE(sentence().starts_with("LLM response parse failed: "));
    baseUrl("https://other.example/v1");
    model.answer(401, "");
    EXPECT_TRUE(sentence().contains("given for llm.example and is not sent to other.example"));
    keychain.secrets.clear();
    model.answer(403, "");
    EXPECT_TRUE(sentence().contains("none is stored"));
}

TEST_F(Refiner, GoesOnWithTheSettingsThatItBeganWith) {
    model.say(edited);
    TaskScope tasks(loop);
    LLMRefiner::Refined refined;
    auto run = [&]() -> asio::awaitable<void> {
        refined = co_await refiner.refine(dictated, smart, {}, "");
    };
    tasks.spawn(run());
    scheduler.advance(10ms);
    settings.change([](QuilletSettings& record) { record.llmEnabled = false; });
    scheduler.advance(10s);
    EXPECT_EQ(refined.outcome, Outcome::rewritten);
}

TEST_F(Refiner, ACancelledRequestEndsAtOnceAndWithoutAWord) {
    bool ended = false;
    TaskScope tasks(loop);
    auto run = [&]() -> asio::awaitable<void> {
        co_await refiner.refine(dictated, smart, {}, "");
        ended = true;
    };
    tasks.spawn(run());
    scheduler.advance(10ms);
    EXPECT_EQ(model.requests.size(), 1U);
    tasks.cancelAndJoin();
    EXPECT_FALSE(ended);
    EXPECT_FALSE(sink->has("Failed"));
}

TEST(LLMProviders, BeginWithAModelThatTheyHave) {
    for (const auto& provider : llmProviders()) {
        EXPECT_EQ(std::ranges::count(provider.models, provider.model, &LLMProvider::Model::id), 1)
            << provider.id;
        QuilletSettings record;
        EXPECT_TRUE(applySettingText(record, "llmBaseURL", provider.baseURL)) << provider.id;
    }
}

}  // namespace
}  // namespace quillet::world
