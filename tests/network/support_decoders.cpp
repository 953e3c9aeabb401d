/*
 * Decodes a stream of sentences with Python libraries and returns what they print. Both public
 * functions go through run(), which puts a script and the stream in temporary files, runs the
 * interpreter on them and collects its output. Nothing is kept between calls.
 */
#include "tests/network/support_decoders.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Lines without a leading '$' are skipped, and a refused sentence prints an ERROR line without
// ending the run.
const char* nmea_script = R"(
import sys, pynmea2
for line in open(sys.argv[1]):
    line = line.rstrip('\n')
    if not line.startswith('$'):
        continue
    try:
        m = pynmea2.parse(line, check=True)
    except Exception as e:
        print('ERROR', type(e).__name__, line)
        continue
    print(m.sentence_type, ' '.join('%s=%s' % (f[1], getattr(m, f[1])) for f in m.fields))
)";

// All sentences are queued before any message is taken out, so the fragments of one message are
// together by then.
const char* ais_script = R"(
import sys, ais.nmea, ais.nmea_queue
q = ais.nmea_queue.NmeaQueue()
for line in open(sys.argv[1]):
    if not line.startswith('!'):
        continue
    line = line.rstrip('\n')
    # The library checks checksums in either case but its sentence reader
    # takes upper-case digits only: check here, then hand it upper-cased.
    body, _, digits = line.rpartition('*')
    if ais.nmea.Checksum(body) != digits.upper():
        print('ERROR checksum', line)
        continue
    q.put(body + '*' + digits.upper())
while q.qsize():
    d = q.get().get('decoded')
    if d is None:
        print('ERROR undecoded')
    elif d['id'] == 1:
        print('id=1 mmsi=%d x=%.5f y=%.5f sog=%.1f cog=%.1f' % (d['mmsi'], d['x'], d['y'], d['sog'], d['cog']))
    elif d['id'] == 5:
        print('id=5 mmsi=%d name=%s' % (d['mmsi'], d['name'].rstrip('@ ')))
    else:
        print('id=%d' % d['id'])
)";

// mkstemp writes the final name into path, which must therefore be a writable array. An empty
// result means failure.
std::string write_temp(const std::string& text) {
  char path[] = "/tmp/korrin_decode_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const ssize_t n = write(fd, text.data(), text.size());
  close(fd);
  return n == static_cast<ssize_t>(text.size()) ? std::string(path) : std::string();
}

std::string run(const char* script, const std::string& stream) {
  const std::string script_path = write_temp(script);
  const std::string data_path = write_temp(stream);
  std::string out;
  if (!script_path.empty() && !data_path.empty()) {
    // With stderr merged in, a Python traceback shows up in the returned text.
    const std::string command = "/usr/bin/python3 " + script_path + " " + data_path + " 2>&1";
    if (FILE* p = popen(command.c_str(), "r")) {
      char chunk[512];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
      pclose(p);
    }
  }
  // Python opens both files by name, so they go only after pclose has waited for it to end.
  if (!script_path.empty()) unlink(script_path.c_str());
  if (!data_path.empty()) unlink(data_path.c_str());
  return out;
}

}  // namespace

std::string decode_nmea(const std::string& stream) { return run(nmea_script, stream); }
std::string decode_ais(const std::string& stream) { return run(ais_script, stream); }
