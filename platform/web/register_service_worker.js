// The site's page registers the service worker that keeps the site's files, so that the drill
// plays again with the network gone. A page without one (the one file from disk, or a site served
// over plain http from elsewhere than this machine) plays as it is, only not offline. The page
// also asks for a newer build, beside the browser's own check; the page never waits for it.
'use strict';

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js')
      .then((registration) => registration.active && registration.update())
      .catch(() => {});
}
