#include "mixer/endpoints/twin_numbers.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace {

const std::string& LastingId(const EndpointFacts& e) {
  return e.lasting_id.empty() ? e.id : e.lasting_id;
}

// The numbers kept for one line name of one direction: by owner, and those
// taken. A record that gives its owner a second number, or its number a
// second owner, is passed over: the first one stands.
struct KeptOfName {
  std::map<std::string, std::size_t> by_owner;
  std::set<std::size_t> taken;
};

KeptOfName KeptFor(const std::vector<TwinNumber>& kept, std::uint32_t d,
                   const std::string& name) {
  KeptOfName of;
  for (const TwinNumber& k : kept) {
    if (DestinationOf(k.flow) != d || k.name != name || k.number == 0 ||
        of.by_owner.count(k.owner) != 0 || of.taken.count(k.number) != 0) {
      continue;
    }
    of.by_owner.emplace(k.owner, k.number);
    of.taken.insert(k.number);
  }
  return of;
}

}  // namespace

GivenTwinNumbers NumberTwins(const std::vector<EndpointFacts>& endpoints,
                             const std::vector<TwinNumber>& kept,
                             const std::string& arrival) {
  GivenTwinNumbers given;
  given.numbers.assign(endpoints.size(), 1);
  // The endpoints present, by direction and line name.
  std::map<std::pair<std::uint32_t, std::string>, std::vector<std::size_t>>
      groups;
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    groups[{DestinationOf(endpoints[i].flow),
            LineOfEndpoint(endpoints[i]).name}]
        .push_back(i);
  }
  for (auto& [key, members] : groups) {
    KeptOfName of = KeptFor(kept, key.first, key.second);
    if (members.size() == 1 && of.by_owner.empty()) continue;
    // By lasting identifier: where two present share one, the first (by
    // identifier) is the one a kept number stands for.
    std::sort(members.begin(), members.end(),
              [&](std::size_t a, std::size_t b) {
                const EndpointFacts& ea = endpoints[a];
                const EndpointFacts& eb = endpoints[b];
                if (LastingId(ea) != LastingId(eb))
                  return LastingId(ea) < LastingId(eb);
                if (ea.id != eb.id) return ea.id < eb.id;
                return a < b;
              });
    std::vector<std::size_t> fresh;
    std::set<std::size_t> keepable;
    std::set<std::string> owners;
    for (std::size_t m : members) {
      const std::string& owner = LastingId(endpoints[m]);
      if (!owners.insert(owner).second) {
        fresh.push_back(m);
        continue;
      }
      const auto number = of.by_owner.find(owner);
      if (number != of.by_owner.end()) {
        given.numbers[m] = number->second;
      } else {
        fresh.push_back(m);
        keepable.insert(m);
      }
    }
    // The one that has just arrived after those that were there.
    std::stable_partition(fresh.begin(), fresh.end(), [&](std::size_t m) {
      return arrival.empty() || endpoints[m].id != arrival;
    });
    std::size_t next = 1;
    for (std::size_t m : fresh) {
      while (of.taken.count(next) != 0) ++next;
      given.numbers[m] = next;
      of.taken.insert(next);
      if (keepable.count(m) != 0) {
        given.added.push_back(
            {endpoints[m].flow, key.second, LastingId(endpoints[m]), next});
      }
    }
  }
  return given;
}

std::vector<std::string> NumberedLineNames(
    const std::vector<EndpointFacts>& endpoints,
    const std::vector<std::size_t>& numbers) {
  std::vector<std::string> names(endpoints.size());
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    names[i] = TwinName(LineOfEndpoint(endpoints[i]).name,
                        i < numbers.size() ? numbers[i] : 1);
  }
  return names;
}

std::vector<std::size_t> GiveTwinNumbers(
    TwinNumberStore& store, const std::vector<EndpointFacts>& endpoints,
    const std::string& arrival) {
  std::vector<TwinNumber> kept = store.Read();
  GivenTwinNumbers given = NumberTwins(endpoints, kept, arrival);
  if (given.added.empty() || !store.Hold()) return given.numbers;
  // Another program may have given numbers since the read: what it kept
  // stands.
  kept = store.Read();
  given = NumberTwins(endpoints, kept, arrival);
  if (!given.added.empty()) {
    kept.insert(kept.end(), given.added.begin(), given.added.end());
    store.Write(kept);
  }
  store.Release();
  return given.numbers;
}
