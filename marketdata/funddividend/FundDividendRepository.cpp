#include "marketdata/funddividend/FundDividendRepository.h"

#include "core/common/Clock.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

#include <cstdio>
#include <exception>
#include <new>

namespace lkx::marketdata::funddividend {
namespace {

std::string resultKey(const std::string& code)
{
    return cache::cacheKey("funddiv", code);
}
std::string failureKey(const std::string& code)
{
    return cache::cacheKey("funddiv-fail", code);
}
std::string emptyKey(const std::string& code)
{
    return cache::cacheKey("funddiv-empty", code);
}

FundDividendFetchResult cached(std::vector<FundDividendRecord> records, std::int64_t fetchedAtEpochMs, bool isStale,
                               std::optional<std::string> errorCode)
{
    FundDividendFetchResult result;
    result.records = std::move(records);
    result.status = isStale ? FundDividendFetchStatus::STALE_CACHE : FundDividendFetchStatus::SUCCESS;
    result.source = std::string(FundDividendProvider::kSourceTag);
    result.fetchedAtEpochMillis = fetchedAtEpochMs;
    result.isStale = isStale;
    result.errorCode = std::move(errorCode);
    return result;
}

FundDividendFetchResult successEmpty()
{
    FundDividendFetchResult result;
    result.status = FundDividendFetchStatus::SUCCESS_EMPTY;
    result.source = std::string(FundDividendProvider::kSourceTag);
    return result;
}

FundDividendFetchResult failed(std::string message)
{
    FundDividendFetchResult result;
    result.status = FundDividendFetchStatus::FAILED;
    result.errorCode = std::move(message);
    return result;
}

void logLine(const std::string& line)
{
    const std::string text = "ZuzuroVaroDar " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::optional<std::string> messageOf(const std::exception& e)
{
    const char* what = e.what();
    if (what == nullptr || *what == '\0')
        return std::nullopt;
    return std::string(what);
}

} // namespace

FundDividendRepository::FundDividendRepository(std::shared_ptr<cache::MarketDataCache> memory,
                                               std::shared_ptr<const FundDividendProvider> provider,
                                               std::shared_ptr<infrastructure::FileStore> fileStore,
                                               Clock nowEpochMillis)
    : memory_(std::move(memory)), now_(std::move(nowEpochMillis)), provider_(std::move(provider)),
      fileStore_(std::move(fileStore))
{
    if (!now_) {
        now_ = common::systemEpochMillis;
    }
    if (fileStore_)
        disk_.emplace(*fileStore_, now_);
}

FundDividendFetchResult FundDividendRepository::fetchFundDividends(const std::string& fundCode, bool forceRefresh,
                                                                   std::stop_token stop)
{
    const std::string code = common::trimUnicodeWhiteSpace(fundCode);
    return flights_.run(
        code, [&](std::stop_token fetchStop) { return doFetch(code, forceRefresh, fetchStop); }, stop);
}

FundDividendFetchResult FundDividendRepository::doFetch(const std::string& code, bool forceRefresh,
                                                        std::stop_token stop)
{
    if (!forceRefresh && memory_->value<bool>(failureKey(code), FAILURE_TTL_SECONDS).value_or(false)) {
        // No request within the cool-down, but records already shown stay shown, marked stale.
        const std::string text = "网络请求失败，2 分钟内不重试：" + code;
        if (auto copy = heldCopy(code))
            return cached(std::move(copy->records), copy->fetchedAtEpochMs, true, text);
        return failed(text);
    }

    std::optional<Copy> fallback;
    if (auto held = memory_->value<FundDividendFetchResult>(resultKey(code), RESULT_TTL_SECONDS)) {
        if (!forceRefresh)
            return *held;
        fallback = Copy{std::move(held->records), held->fetchedAtEpochMillis.value_or(0)};
    }
    if (!forceRefresh && memory_->value<bool>(emptyKey(code), EMPTY_TTL_SECONDS).value_or(false))
        return successEmpty();
    if (disk_) {
        if (auto loaded = disk_->load(code)) {
            if (loaded->isFresh && !forceRefresh)
                return cacheSuccess(code, std::move(loaded->records), loaded->fetchedAtEpochMs);
            fallback = newer(std::move(fallback), Copy{std::move(loaded->records), loaded->fetchedAtEpochMs});
        }
    }

    try {
        FundDividendProvider::ParsedPage page = provider_->fetchPage(code, stop);
        memory_->remove(failureKey(code));
        if (page.isEmptyNotice) {
            memory_->set(emptyKey(code), true);
            // A forced refresh may find the notice while records are held; keep answers consistent.
            memory_->remove(resultKey(code));
            return successEmpty();
        }
        memory_->remove(emptyKey(code));
        return cacheSuccess(code, std::move(page.records), now_());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        memory_->set(failureKey(code), true);
        const auto message = messageOf(e);
        if (fallback)
            return cached(std::move(fallback->records), fallback->fetchedAtEpochMs, true, message);
        return failed(message.value_or("网络请求失败：" + code));
    }
}

FundDividendFetchResult FundDividendRepository::cacheSuccess(const std::string& code,
                                                             std::vector<FundDividendRecord> records,
                                                             std::int64_t fetchedAtEpochMs)
{
    FundDividendFetchResult result = cached(std::move(records), fetchedAtEpochMs, false, std::nullopt);
    memory_->set(resultKey(code), result);
    if (!result.records.empty() && disk_) {
        try {
            disk_->save(code, result.records, fetchedAtEpochMs);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            logLine("分红磁盘缓存写入失败: " + messageOf(e).value_or("null"));
        }
    }
    return result;
}

std::optional<FundDividendRepository::Copy> FundDividendRepository::heldCopy(const std::string& code)
{
    std::optional<Copy> copy;
    if (auto held = memory_->value<FundDividendFetchResult>(resultKey(code), RESULT_TTL_SECONDS))
        copy = Copy{std::move(held->records), held->fetchedAtEpochMillis.value_or(0)};
    if (disk_) {
        if (auto loaded = disk_->load(code))
            copy = newer(std::move(copy), Copy{std::move(loaded->records), loaded->fetchedAtEpochMs});
    }
    return copy;
}

std::optional<FundDividendRepository::Copy> FundDividendRepository::newer(std::optional<Copy> a, std::optional<Copy> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return b->fetchedAtEpochMs > a->fetchedAtEpochMs ? std::move(b) : std::move(a);
}

} // namespace lkx::marketdata::funddividend
