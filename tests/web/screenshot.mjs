// Makes the README's picture of the page from the real one file, a few answers into a set:
//   node tests/web/screenshot.mjs build/web/addition-drill.html doc/web-page.png
// (after `npm ci` in tests/web).

import {pathToFileURL} from 'node:url';

import {
  launchBrowser,
  openDrill,
  startSet,
  type,
  waitForProblem,
  waitForScreen
} from './drill_page.mjs';

const [onePage = 'build/web/addition-drill.html', picture = 'doc/web-page.png'] =
    process.argv.slice(2);

const browser = await launchBrowser();
try {
  const page = await openDrill(browser, pathToFileURL(onePage).href, {width: 760, height: 560});
  await startSet(page, 20);
  for (const wrong of [false, false, true]) {
    const {sum} = await waitForProblem(page);
    await type(page, `${wrong ? sum + 1 : sum}\n`);
    await waitForScreen(page, wrong ? /equals \d+$/ : /Right!\n\n {4}\d+ {2}\+ {2}\d+ {2}= *$/);
  }
  // The next problem, half answered.
  const {sum} = await waitForProblem(page);
  await type(page, String(sum).slice(0, 1));
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({path: picture});
  console.log(`wrote ${picture}`);
} finally {
  await browser.close();
}
