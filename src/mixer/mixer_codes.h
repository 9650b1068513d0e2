// Flags and control type codes of the mixer operations, with the values and
// names of the Windows multimedia mixer interface, and Kelvaron's own control
// types and line flags. Backends other than WINMM read them; the WINMM backend
// passes them to the platform unchanged, so it must not include this header
// next to the platform's own definitions.
#ifndef KELVARON_MIXER_MIXER_CODES_H_
#define KELVARON_MIXER_MIXER_CODES_H_

#include <cstdint>

constexpr std::uint32_t MIXER_OK = 0;
// What a backend other than WINMM returns for any call that fails.
constexpr std::uint32_t MIXER_FAILED = 1;

constexpr std::uint32_t MIXER_OBJECTF_HMIXER = 0x80000000u;

constexpr std::uint32_t MIXER_GETLINEINFOF_DESTINATION = 0x00000000u;
constexpr std::uint32_t MIXER_GETLINEINFOF_SOURCE = 0x00000001u;
constexpr std::uint32_t MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x00000002u;
constexpr std::uint32_t MIXER_GETCONTROLDETAILSF_VALUE = 0x00000000u;
constexpr std::uint32_t MIXER_SETCONTROLDETAILSF_VALUE = 0x00000000u;

constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001u;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002u;
// Multiple-select list: any number of a destination's sources feed it.
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001u;
// Single-select list: exactly one of a destination's sources feeds it.
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001u;

// Kelvaron's own: the communications list, a single-select list over the
// same sources as the destination's MUX list, picking the one used for calls
// (the endpoint mixer's default communications device on Windows). WINMM has
// no control of this type (the platform refuses a lookup of it like that of
// any type a line lacks), nor does any other legacy mixer. mixer_api.h says
// what a backend that has one must do.
constexpr std::uint32_t KELVARON_CONTROLTYPE_COMMUNICATIONS = 0x70010100u;

// Kelvaron's own: the streams of a program line of the endpoint mixer, read
// only. Its items come in pairs, one pair per stream of the program as the
// device listed them when it opened: the stream's level (0..65535, of its
// loudest channel), then 1 where it is muted, else 0. The line's volume and
// mute read as a summary of its streams; this tells them apart, so that
// what a write does to each of them can be told. No other line has one.
constexpr std::uint32_t KELVARON_CONTROLTYPE_STREAMS = 0x00000101u;

// Kelvaron's own: the route of a line whose sound can be sent to a device (a
// program of the endpoint mixer), a single-select list over the sources of
// destination 0, the playback devices, in their order. It reads as the
// device every stream of the line plays on, or no item selected when they
// play on several or it is not known; a write selects exactly one item and
// sends every stream of the line to that device. mixer_api.h says more.
constexpr std::uint32_t KELVARON_CONTROLTYPE_ROUTE = 0x70010101u;

// Kelvaron's own line flags (MixerLine::fdwKind): what a line is, beyond its
// name and controls, for a caller that reads a device as a person does. The
// lines of a legacy mixer (WINMM, ALSA) have none: each is a line of its own
// on a device whose lines stay.
//
// A destination line that stands for the source selected in its MUX list
// (the endpoint mixer's "Playback" and "Recording": the default device). Its
// volume and mute controls are that source's own, with the same identifiers;
// once a write to the MUX list selects another source, the line's lookups
// find the controls of that one. Without a source selected it has none.
constexpr std::uint32_t KELVARON_LINEF_SELECTED_SOURCE = 0x00000001u;
// A destination line whose sources come and go (devices plugged in and out,
// programs that start and stop playing): an entry that names none of them
// now may name one that comes later.
constexpr std::uint32_t KELVARON_LINEF_SOURCES_COME_AND_GO = 0x00000002u;
// A line that is a program playing sound, not a device; on a destination
// line: its sources are programs.
constexpr std::uint32_t KELVARON_LINEF_PROGRAM = 0x00000004u;
// A program line (or a destination line of programs) whose sound is
// recorded, not played: its route list is over the sources of destination 1,
// the recording devices, not destination 0's.
constexpr std::uint32_t KELVARON_LINEF_RECORDING = 0x00000008u;

#endif  // KELVARON_MIXER_MIXER_CODES_H_
