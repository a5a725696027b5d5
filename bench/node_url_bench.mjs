// Node's WHATWG URL and URLSearchParams on the inputs of bench/url_bench.cc.
// Usage: node bench/node_url_bench.mjs   (prints the median ns per operation of each case)

const token = '0123456789abcdef0123456789abcdef01234567';
const gameUrl = `https://game.example/vlks/game.php?is_client=1&domain=s12&token=${token}`;
const gameQuery = `is_client=1&domain=s12&token=${token}`;
const loginUrl = 'https://game.example/vlks/client/login.php';
const relative = '../client/login.php?from=game';
const base = 'https://game.example/vlks/game.php?is_client=1';
const idnUrl = 'https://b\u00fccher.example/spiel';

let sink = 0;
const baseUrl = new URL(base);

const cases = {
  ParseGameUrl: () => { sink += new URL(gameUrl).href.length; },
  ParseLoginUrl: () => { sink += new URL(loginUrl).href.length; },
  // Node has no pre-parsed base: a URL object as base is serialised and parsed again.
  ParseRelativeParsedBase: () => { sink += new URL(relative, baseUrl).href.length; },
  ParseRelativeStringBase: () => { sink += new URL(relative, base).href.length; },
  FormParseGameQuery: () => { sink += new URLSearchParams(gameQuery).size; },
  GameUrlDomain: () => { sink += new URL(gameUrl).searchParams.get('domain').length; },
  ParseIdnUrl: () => { sink += new URL(idnUrl).href.length; },
};

const batch = 20000;
const rounds = 25;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

console.log(`node ${process.version}: median of ${rounds} rounds of ${batch} operations`);
for (const [name, fn] of Object.entries(cases)) {
  for (let i = 0; i < batch; i++) fn();  // warm up the JIT
  const perOp = [];
  for (let r = 0; r < rounds; r++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < batch; i++) fn();
    perOp.push(Number(process.hrtime.bigint() - start) / batch);
  }
  console.log(`${name.padEnd(26)} ${median(perOp).toFixed(1).padStart(8)} ns/op`);
}
if (sink === 42) console.log('');  // keeps the work observable
