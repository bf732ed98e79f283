#pragma once

#include "DescriptorFinder.h"
#include "Verdict.h"

#include <functional>
#include <memory>
#include <vector>

class LeagueRules;
class ReferenceFolder;
class ReferenceStore;

// The walk taken in its order on this thread, each branch walked in its
// place: each descriptor is taken the first time its file is met
// (FirstMeetings), and what the walk passed by is told. False once stopped
// says so.
bool walkHere(DescriptorFinder& finder, const std::function<void(const FoundDescriptor&)>& take,
              const std::function<void(const QString& notice)>& notice, const std::function<bool()>& stopped);

// What a run does with what the walk gives, each in the walk's order, on
// the thread that called runChecks.
struct CheckRunHooks {
    std::function<void(Verdict&)> afterCheck; // each verdict, before it is reported (to correct a tweaked file, say)
    std::function<void(const Verdict&, std::size_t done)> report;
    std::function<void(const QString& notice)> notice; // what the walk passed by
    std::function<bool()> stopped;
};

// Checks every descriptor the finder gives, each file once (FirstMeetings),
// on as many threads as there are stores, one store a thread, and reports
// each in the order found, whatever order the threads finish in. The
// branches the finder gives are walked by the checking threads too, so the
// walk goes on at their pace; it runs ahead of the report by a bounded
// number of branches, so memory stays the same for a league of any size.
// Once stopped says so, no further branch or descriptor is taken: the checks
// under way finish and are reported, and the run returns false. Verdicts
// are judged by rules when given (checkDescriptor).
// A descriptor larger than largest is an error.
bool runChecks(DescriptorFinder& finder, const ReferenceFolder& reference,
               std::vector<std::unique_ptr<ReferenceStore>>& stores, qint64 largest, const LeagueRules* rules,
               const CheckRunHooks& hooks);
