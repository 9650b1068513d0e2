// The numbers that tell twins apart (endpoints of one direction that share
// a line name), and where they are kept.
//
// A twin's number belongs to the device: it is given once, when the device
// is first seen beside another of its name (or beside a name whose numbers
// are kept already), to its lasting identifier (EndpointFacts::lasting_id,
// else its identifier), and kept, so that the device has the same name
// whichever of its twins are present. A new twin gets the lowest number not
// yet given to one of its name; twins seen for the first time together get
// theirs in the order of their lasting identifiers, except that the one
// that has just arrived comes after those already there (they may have had
// the name alone). A device alone with its name, none of whose numbers are
// kept, is number 1 and nothing is kept for it.
#ifndef KELVARON_MIXER_ENDPOINTS_TWIN_NUMBERS_H_
#define KELVARON_MIXER_ENDPOINTS_TWIN_NUMBERS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_model.h"

// One number given to one device.
struct TwinNumber {
  Flow flow = Flow::kPlayback;
  std::string name;   // the line name its twins share
  std::string owner;  // the device's lasting identifier
  std::size_t number = 1;

  bool operator==(const TwinNumber&) const = default;
};

// The numbers of a set of endpoints.
struct GivenTwinNumbers {
  // Each endpoint's number (from 1), by index.
  std::vector<std::size_t> numbers;
  // The numbers given now that are to be kept. An endpoint whose lasting
  // identifier another of its twins present has too gets a number that is
  // not kept: it cannot be told apart from that one later.
  std::vector<TwinNumber> added;
};

// The numbers of `endpoints`, given those `kept`; `arrival` is the
// identifier (EndpointFacts::id) of the endpoint that has just arrived, or
// empty.
GivenTwinNumbers NumberTwins(const std::vector<EndpointFacts>& endpoints,
                             const std::vector<TwinNumber>& kept,
                             const std::string& arrival);

// The line name of each endpoint with its number (TwinName), by index.
std::vector<std::string> NumberedLineNames(
    const std::vector<EndpointFacts>& endpoints,
    const std::vector<std::size_t>& numbers);

// Where the numbers are kept, between runs and between programs.
class TwinNumberStore {
 public:
  virtual ~TwinNumberStore() = default;
  // The numbers kept; none when none are, or they cannot be read.
  virtual std::vector<TwinNumber> Read() = 0;
  // Holds the store for this program alone, waiting a bounded time for one
  // that holds it; false when it cannot (nowhere to keep anything, or held
  // too long by another).
  virtual bool Hold() = 0;
  // While held: replaces what is kept with `numbers`; false when it could
  // not, what was kept then staying as it was.
  virtual bool Write(const std::vector<TwinNumber>& numbers) = 0;
  // Lets go of what Hold took.
  virtual void Release() = 0;
};

// The numbers of `endpoints` (NumberTwins) with those `store` keeps. When
// new ones are given, they are given again with the store held, from what
// it keeps then, and kept: two programs that give numbers at once give each
// twin one number. Where nothing can be kept, the numbers are given all the
// same, from what could be read.
std::vector<std::size_t> GiveTwinNumbers(
    TwinNumberStore& store, const std::vector<EndpointFacts>& endpoints,
    const std::string& arrival);

#endif  // KELVARON_MIXER_ENDPOINTS_TWIN_NUMBERS_H_
