// The site's return visit against the one file from disk, in one engine (ADDITION_DRILL_BROWSER:
// chromium, firefox or webkit): the time from the navigation's start to the drill's first read
// (its prompt written), each page opened in a browser started again on the same warm profile, the
// site's worker installed and its server up. Pairs in turns, the order swapped each pair, so that
// what the machine does meanwhile falls on both; the median of the pairs' ratios is the figure.
// Prints one row of bench/web/run's table; exits 0 when the target is met, 1 when missed.

import {cpSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

import {
  BROWSER,
  launchBrowser,
  median,
  ONE_FILE,
  openDrill,
  serveSite,
  SITE
} from '../../tests/web/drill_page.mjs';
import {buildKept, controlled, workerOf} from '../../tests/web/site_copies.mjs';

const PAIRS = 8;
const TARGET = 1.25;

const folder = mkdtempSync(join(tmpdir(), 'addition-drill-return-'));
const profile = join(folder, 'profile');
const served = join(folder, 'site');
cpSync(SITE, served, {recursive: true});
const site = await serveSite(served);

// A page opened in a browser of its own on the profile, and the time to its first read.
async function opened(url, then = async () => {}) {
  const browser = await launchBrowser({userDataDir: profile});
  try {
    const page = await openDrill(browser, url, {}, {inBrowsersOwn: true});
    await then(page);
    return await page.evaluate(
        () => performance.getEntriesByName('addition-drill: first read')[0].startTime);
  } finally {
    await browser.close();
  }
}

const oneFile = pathToFileURL(ONE_FILE).href;
const ratios = [];
try {
  // The first visit, which installs the site's worker; the one file opened once, as both are
  // opened again below.
  await opened(site.url, async (page) => {
    await controlled(page);
    await buildKept(page, workerOf(served));
  });
  await opened(oneFile);
  for (let pair = 0; pair < PAIRS; ++pair) {
    process.stderr.write(`\r${BROWSER}: return visits, pair ${pair + 1} of ${PAIRS} `);
    const times = {};
    for (const form of pair % 2 ? ['site', 'one file'] : ['one file', 'site']) {
      times[form] = await opened(form === 'site' ? site.url : oneFile);
    }
    ratios.push(times.site / times['one file']);
  }
} finally {
  process.stderr.write('\n');
  await site.close();
  rmSync(folder, {recursive: true, force: true});
}

const ratio = median(ratios);
const met = ratio <= TARGET;
const range = `${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}`;
console.log(`${`the site back / the one file, ${BROWSER}, median of ${PAIRS}`.padEnd(52)}${
    ratio.toFixed(2).padStart(7)}  <= ${TARGET}  ${met ? 'meets' : 'MISSES'}   (${range})`);
process.exit(met ? 0 : 1);
