#include "CheckRun.h"

#include "DescriptorCheck.h"
#include "FirstMeetings.h"
#include "ReferenceFolder.h"
#include "ReferenceStore.h"
#include "ShownText.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// How many pieces of the walk may be issued ahead of the report, for each
// thread, and how many the reporting thread lets gather before it is woken:
// one wake-up for each verdict would cost more than most checks.
constexpr std::size_t AheadPerThread = 64;
constexpr std::size_t BatchPerThread = 32;
constexpr std::chrono::milliseconds StopCheckEvery{50};

Verdict check(const FoundDescriptor& found, const ReferenceFolder& reference, ReferenceStore& store, qint64 largest,
              const LeagueRules* rules)
{
    Verdict verdict;
    verdict.path = found.path;
    verdict.player = found.player;
    verdict.car = found.car;
    verdict.error = found.error;
    if (!found.error.isEmpty() || !found.car)
        return verdict;
    const GenuineDescriptor* genuine = reference.genuine(*found.car);
    if (!genuine) {
        // Its file could not be read, or the car appeared only after the
        // reference data was checked.
        verdict.error = reference.genuineError(*found.car);
        if (verdict.error.isEmpty())
            verdict.error = QStringLiteral("%1: the reference data of %2 was not read")
                                .arg(ShownText::name(found.path), found.car->listEntry);
        return verdict;
    }
    verdict = checkDescriptor(found.path, reference.versions(*found.car), reference.allGenuine(), store, largest, rules);
    verdict.player = found.player;
    return verdict;
}

// Takes what the walk gives in its order: each file once, the notices told.
class InOrder
{
public:
    explicit InOrder(std::function<void(const QString&)> notice)
        : m_notice(std::move(notice))
    {
    }

    // Whether found is a descriptor to take: false for what it tells at once.
    bool wanted(const FoundDescriptor& found)
    {
        std::optional<QString> told;
        const bool taken = m_meetings.take(found, &told);
        if (told)
            m_notice(*told);
        if (taken && found.kind == FoundDescriptor::Kind::Notice)
            m_notice(found.notice);
        return taken && found.kind == FoundDescriptor::Kind::Descriptor;
    }

private:
    std::function<void(const QString&)> m_notice;
    FirstMeetings m_meetings;
};

// What the walk gave, with its verdict once checked.
struct Outcome {
    FoundDescriptor found;
    std::optional<Verdict> verdict;
};

// A piece of the walk as the finder gave it: a descriptor, a notice, or a
// branch, whose outcomes come as its thread walks it.
struct Piece {
    FoundDescriptor found;
    std::vector<Outcome> outcomes;
    bool done = false;
    bool gave = false; // a branch's walk met a descriptor, or an error
};

} // namespace

bool walkHere(DescriptorFinder& finder, const std::function<void(const FoundDescriptor&)>& take,
              const std::function<void(const QString&)>& notice, const std::function<bool()>& stopped)
{
    InOrder order(notice);
    FoundDescriptor found;
    while (!stopped() && finder.next(&found)) {
        if (found.kind != FoundDescriptor::Kind::Branch) {
            if (order.wanted(found))
                take(found);
            continue;
        }
        DescriptorFinder branch(found.branch);
        FoundDescriptor inBranch;
        while (!stopped() && branch.next(&inBranch)) {
            if (order.wanted(inBranch))
                take(inBranch);
        }
        if (branch.gave())
            finder.branchGave(*found.branch);
    }
    return !stopped();
}

bool runChecks(DescriptorFinder& finder, const ReferenceFolder& reference,
               std::vector<std::unique_ptr<ReferenceStore>>& stores, qint64 largest, const LeagueRules* rules,
               const CheckRunHooks& hooks)
{
    std::size_t done = 0;
    const auto report = [&](Verdict& verdict) {
        if (hooks.afterCheck)
            hooks.afterCheck(verdict);
        hooks.report(verdict, ++done);
    };
    if (stores.size() == 1) {
        // One thread: this one, with nothing to hand over.
        return walkHere(
            finder,
            [&](const FoundDescriptor& found) {
                Verdict verdict = check(found, reference, *stores.front(), largest, rules);
                report(verdict);
            },
            hooks.notice, hooks.stopped);
    }

    std::mutex mutex;
    std::condition_variable workWaiting;
    std::condition_variable outcomesMade;
    std::deque<std::shared_ptr<Piece>> pieces; // issued and not yet reported, in order
    std::size_t untaken = 0;                    // of pieces, the first no thread took yet
    std::size_t doneAhead = 0;                  // of pieces, those done
    std::size_t reportedOfFirst = 0;            // outcomes of the first piece reported already
    bool walked = false;
    bool stop = false;
    const std::size_t ahead = AheadPerThread * stores.size();
    const std::size_t batch = BatchPerThread * stores.size();
    // Whether the reporting thread has enough to take, the next in order first.
    const auto batchReady = [&] {
        if (pieces.empty())
            return false;
        const Piece& first = *pieces.front();
        return (first.done && doneAhead >= std::min(batch, pieces.size()))
            || first.outcomes.size() - reportedOfFirst >= batch;
    };

    std::vector<std::thread> threads;
    for (std::unique_ptr<ReferenceStore>& store : stores) {
        threads.emplace_back([&, storeOfThread = store.get()] {
            std::unique_lock lock(mutex);
            for (;;) {
                workWaiting.wait(lock, [&] { return walked || stop || untaken < pieces.size(); });
                if (stop || untaken == pieces.size())
                    return;
                const std::shared_ptr<Piece> piece = pieces[untaken++];
                lock.unlock();
                const auto add = [&](Outcome outcome) {
                    if (outcome.found.kind == FoundDescriptor::Kind::Descriptor)
                        outcome.verdict = check(outcome.found, reference, *storeOfThread, largest, rules);
                    const std::lock_guard added(mutex);
                    piece->outcomes.push_back(std::move(outcome));
                    if (batchReady())
                        outcomesMade.notify_one();
                };
                if (piece->found.kind == FoundDescriptor::Kind::Branch) {
                    DescriptorFinder branch(piece->found.branch);
                    FoundDescriptor found;
                    while (!hooks.stopped() && branch.next(&found))
                        add({std::move(found), std::nullopt});
                    piece->gave = branch.gave();
                } else {
                    add({piece->found, std::nullopt});
                }
                lock.lock();
                piece->done = true;
                ++doneAhead;
                if (batchReady())
                    outcomesMade.notify_one();
            }
        });
    }

    InOrder order(hooks.notice);
    std::unique_lock lock(mutex);
    for (;;) {
        if (!stop && (stop = hooks.stopped())) {
            // What no thread took yet goes unchecked.
            pieces.resize(untaken);
            walked = true;
            workWaiting.notify_all();
        }
        if (!walked && pieces.size() < ahead) {
            // Walked without the lock, handed over all at once.
            const std::size_t wanted = ahead - pieces.size();
            lock.unlock();
            std::vector<std::shared_ptr<Piece>> walkedOn;
            FoundDescriptor found;
            bool more = true;
            while (walkedOn.size() < wanted && !hooks.stopped() && (more = finder.next(&found)))
                walkedOn.push_back(std::make_shared<Piece>(Piece{std::move(found), {}, false, false}));
            lock.lock();
            pieces.insert(pieces.end(), walkedOn.begin(), walkedOn.end());
            walked = !more;
            workWaiting.notify_all();
        }
        if (pieces.empty() && walked)
            break;
        // Woken now and then to see whether the run is to stop.
        outcomesMade.wait_for(lock, StopCheckEvery, [&] {
            return batchReady() || (!walked && pieces.size() < ahead / 2) || (walked && doneAhead == pieces.size());
        });
        while (!pieces.empty()) {
            const std::shared_ptr<Piece> first = pieces.front();
            std::vector<Outcome> taken(std::make_move_iterator(first->outcomes.begin() + qsizetype(reportedOfFirst)),
                                       std::make_move_iterator(first->outcomes.end()));
            reportedOfFirst = first->outcomes.size();
            const bool finished = first->done;
            if (finished) {
                pieces.pop_front();
                --untaken;
                --doneAhead;
                reportedOfFirst = 0;
            }
            lock.unlock();
            for (Outcome& outcome : taken) {
                if (order.wanted(outcome.found))
                    report(*outcome.verdict);
            }
            if (finished && first->gave)
                finder.branchGave(*first->found.branch);
            lock.lock();
            if (!finished)
                break;
        }
    }
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
    return !stop;
}
