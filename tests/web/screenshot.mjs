// Makes the README's pictures of the page from the real one file, a few answers into a set: on a
// laptop, and on a phone held upright with its keypad:
//   node tests/web/screenshot.mjs build/web/addition-drill.html doc/web-page.png doc/web-phone.png
// (after tools/install-prerequisites --tests web).

import {pathToFileURL} from 'node:url';

import {
  dialogue,
  launchBrowser,
  openDrill,
  startSet,
  type,
  waitForProblem,
  waitForScreen,
  wordsPattern
} from './drill_page.mjs';

const [onePage = 'build/web/addition-drill.html', laptopPicture = 'doc/web-page.png', phonePicture = 'doc/web-phone.png'] =
    process.argv.slice(2);

const SCREENS = [
  [laptopPicture, {width: 760, height: 560}],
  [phonePicture, {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1}],
];

const browser = await launchBrowser();
try {
  for (const [picture, screen] of SCREENS) {
    const page = await openDrill(browser, pathToFileURL(onePage).href, screen);
    await startSet(page, 20);
    for (const wrong of [false, false, true]) {
      const {sum} = await waitForProblem(page);
      await type(page, `${wrong ? sum + 1 : sum}\n`);
      await waitForScreen(
          page,
          new RegExp(
              wrong ?
                  `${wordsPattern(dialogue.WRONG.trimEnd())}$` :
                  `${wordsPattern(dialogue.RIGHT)}${wordsPattern(dialogue.PROBLEM.trimEnd())} *$`));
    }
    // The next problem, half answered.
    const {sum} = await waitForProblem(page);
    await type(page, String(sum).slice(0, 1));
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({path: picture});
    console.log(`wrote ${picture}`);
    await page.closeAll();
  }
} finally {
  await browser.close();
}
