// The site's page registers the service worker that keeps the site's files, so that the drill
// plays again with the network gone. A page without one (the one file from disk, or a site served
// over plain http from elsewhere than this machine) plays as it is, only not offline.
'use strict';

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
