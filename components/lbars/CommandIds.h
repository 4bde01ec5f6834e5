// The designer's command identifiers: what its menus, tool bars, tool box,
// accelerators and control bars send, and what its response tables answer.
// The tool-bar library builds its menus and buttons from the same numbers,
// so they live beside it. The framework's own file and window commands
// (CM_FILENEW, CM_EDITUNDO, CM_EXIT, CM_CASCADECHILDREN ...) come with the
// framework's headers, included here.
//
// Identifiers that the designer only hides, polls or maps to a key, and that
// nothing in the designer carries out, are named after that use and keep
// their number in the name.
#pragma once

#include "platform/framework/FrameworkIds.h"
#include "platform/framework/TDocManager.h"
#include "platform/win/types/WinTypes.h"

// ---- File menu and printing (the framework's range, from 24311 on)
constexpr UINT CM_PRINTACTIVE = 24337;        // print the active label
constexpr UINT CM_PRINTERSETUP = 24338;       // printer setup of the active label
constexpr UINT CM_PRINTALTERNATE = 24340;     // print the active label, second mode
constexpr UINT CM_PRINTERPROPERTIES = 24342;  // properties of the label's printer driver
constexpr UINT CM_SENDMAIL = 24345;           // mail the current label
constexpr UINT CM_OPENCHOSENFILE = 24350;     // open wizard: open the file chosen in its list

// ---- Edit menu (besides the framework's CM_EDITUNDO ... CM_EDITLINKS)
constexpr UINT CM_PASTEHERE = 137;  // paste rich text or label data at the context point
constexpr UINT CM_SELECTALL = 601;
constexpr UINT CM_DESELECTALL = 602;
constexpr UINT CM_SELECTCONTEXTOBJECT = 603;
constexpr UINT CM_DESELECTCONTEXTOBJECT = 604;
constexpr UINT CM_GROUP = 737;
constexpr UINT CM_UNGROUP = 738;
// Select every object of one kind.
constexpr UINT CM_SELECTALLTEXTS = 707;
constexpr UINT CM_SELECTALLPARAGRAPHS = 708;
constexpr UINT CM_SELECTALLRICHTEXTS = 709;
constexpr UINT CM_SELECTALLBARCODES = 710;
constexpr UINT CM_SELECTALLPICTURES = 711;
constexpr UINT CM_SELECTALLBOXES = 712;
constexpr UINT CM_SELECTALLLINES = 713;
constexpr UINT CM_SELECTALLELLIPSES = 714;
constexpr UINT CM_SELECTALLINVERSEBOXES = 715;

// ---- View menu: zoom, grid, sides, display modes
constexpr UINT CM_ZOOMIN = 103;
constexpr UINT CM_ZOOMOUT = 104;
constexpr UINT CM_ZOOMDIALOG = 114;
constexpr UINT CM_ZOOMTOLABEL = 115;
constexpr UINT CM_ZOOMTOPAPER = 116;
constexpr UINT CM_ZOOMTOOBJECTS = 117;
constexpr UINT CM_ZOOMTOOL = 120;
constexpr UINT CM_ZOOMBACK = 121;
constexpr UINT CM_TOGGLEFIT = 716;
constexpr UINT CM_SNAPTOGRID = 122;
constexpr UINT CM_SHOWGRID = 123;
constexpr UINT CM_VIEWPRINTERELEMENTS = 162;
constexpr UINT CM_VIEWPRINTERCOUNTERS = 163;
constexpr UINT CM_VARIABLEVIEWMODE0 = 165;
constexpr UINT CM_VARIABLEVIEWMODE1 = 166;
constexpr UINT CM_SHOWHEADERLABEL = 702;
constexpr UINT CM_SHOWTRAILERLABEL = 703;
constexpr UINT CM_INSERTLABEL = 704;
constexpr UINT CM_SHOWDATALABEL = 719;
constexpr UINT CM_FIRSTSIDE = 720;
constexpr UINT CM_SECONDSIDE = 721;

// ---- Object menu and the label window
constexpr UINT CM_STOCKEDITING = 105;
constexpr UINT CM_ROTATESELECTION = 107;  // a quarter turn
constexpr UINT CM_ALIGNDIALOG = 108;
constexpr UINT CM_LABELSETUP = 113;
constexpr UINT CM_LABELSETUPALT = 743;    // the same label setup, second menu entry
constexpr UINT CM_OBJECTPROPERTIES = 136;
constexpr UINT CM_EMBEDPICTURES = 138;
constexpr UINT CM_LOCKOBJECTS = 141;
constexpr UINT CM_BOXAROUNDSELECTION = 142;
constexpr UINT CM_BARCODEPROPERTIES = 158;
constexpr UINT CM_HELPTOPIC178 = 178;     // shows its help topic in help mode, else nothing
constexpr UINT CM_BOXAROUNDEACHOBJECT = 186;
constexpr UINT CM_OBJECTVARIABLE = 408;   // the variable of the object under the context menu
constexpr UINT CM_CONTEXTVARKIND7 = 432;  // no action; enabled for a bound variable of input type 7
constexpr UINT CM_CONTEXTVARKIND5 = 433;  // no action; enabled for a bound variable of input type 5
constexpr UINT CM_CONTEXTOBJECTPLAIN = 745;  // no action; enabled for a plain context object
constexpr UINT CM_ROTATE180 = 650;        // the driver's 180-degree rotation off
constexpr UINT CM_ROTATE180ON = 651;      // the driver's 180-degree rotation on
constexpr UINT CM_LABELPROPERTIES = 718;
constexpr UINT CM_TURNLABEL = 742;        // the orientation button of the label window
constexpr UINT CM_FILENAMEDOUBLECLICK = 197;  // double click on the status bar's file name
// The label's RFID settings read from and written to an RFID settings file.
constexpr UINT CM_IMPORTRFIDSETTINGS = 840;
constexpr UINT CM_EXPORTRFIDSETTINGS = 841;
// Commands the view hands to the main frame's tool window.
constexpr UINT CM_PASSTOFRAME503 = 503;
constexpr UINT CM_PASSTOFRAME506 = 506;
// Commands of the frame's window for variables (enable query, then command).
constexpr UINT CM_VARIABLES402 = 402;
constexpr UINT CM_VARIABLES403 = 403;

// ---- Tool box: the drawing tools
constexpr UINT CM_TOOL_SELECT = 201;
constexpr UINT CM_TOOL_BARCODE = 202;
constexpr UINT CM_TOOL_GRAPHICS = 203;
constexpr UINT CM_TOOL_TEXT = 204;
constexpr UINT CM_TOOL_INVERSE = 205;
constexpr UINT CM_TOOL_LINE = 206;
constexpr UINT CM_TOOL_RECTANGLE = 207;
constexpr UINT CM_TOOL_TEXTVARIABLE = 208;
constexpr UINT CM_TOOL_BARCODEVARIABLE = 209;
constexpr UINT CM_TOOL_GRAPHICSVARIABLE = 210;
constexpr UINT CM_TOOL_PARAGRAPH = 211;
constexpr UINT CM_TOOL_PARAGRAPHVARIABLE = 212;
constexpr UINT CM_TOOL_RICHTEXT = 213;
constexpr UINT CM_TOOL_ELLIPSE = 214;
constexpr UINT CM_TOOL_GRAPHICS3 = 218;   // picture tool, third variant
constexpr UINT CM_TOOL_CURVEDTEXT = 219;
constexpr UINT CM_TOOL_FREELINE = 220;
constexpr UINT CM_TOOL_TEXT3 = 822;       // text tool, third variant
// The variable tools with the preselected variable kind they set.
constexpr UINT CM_TOOL_TEXTVARKIND2 = 413;
constexpr UINT CM_TOOL_TEXTVARKIND1 = 414;  // prompted fields
constexpr UINT CM_TOOL_TEXTVARKIND3 = 415;
constexpr UINT CM_TOOL_TEXTVARKIND4 = 416;
constexpr UINT CM_TOOL_BARCODEVARKIND2 = 417;
constexpr UINT CM_TOOL_BARCODEVARKIND1 = 418;
constexpr UINT CM_TOOL_BARCODEVARKIND3 = 419;
constexpr UINT CM_TOOL_BARCODEVARKIND4 = 420;
constexpr UINT CM_TOOL_TEXTVARKIND5 = 421;
constexpr UINT CM_TOOL_BARCODEVARKIND5 = 422;
constexpr UINT CM_TOOL_PARAGRAPHVARKIND2 = 423;
constexpr UINT CM_TOOL_PARAGRAPHVARKIND1 = 424;
constexpr UINT CM_TOOL_PARAGRAPHVARKIND3 = 425;
constexpr UINT CM_TOOL_PARAGRAPHVARKIND4 = 426;
constexpr UINT CM_TOOL_PARAGRAPHVARKIND5 = 427;

// ---- Text bar (the font and size boxes send the first two to its window)
constexpr UINT CM_TEXTBAR_FONT = 309;
constexpr UINT CM_TEXTBAR_SIZE = 310;
constexpr UINT CM_TEXTBAR_BOLD = 301;
constexpr UINT CM_TEXTBAR_BOLDOFF = 311;
constexpr UINT CM_TEXTBAR_ITALIC = 302;
constexpr UINT CM_TEXTBAR_ITALICOFF = 312;
constexpr UINT CM_TEXTBAR_UNDERLINE = 305;
constexpr UINT CM_TEXTBAR_UNDERLINEOFF = 315;
constexpr UINT CM_TEXTBAR_LEFT = 306;
constexpr UINT CM_TEXTBAR_CENTER = 307;
constexpr UINT CM_TEXTBAR_RIGHT = 308;
constexpr UINT CM_TEXTBAR_SIZEDOWN = 508;
constexpr UINT CM_TEXTBAR_SIZEUP = 509;
constexpr UINT CM_TEXTBAR_TRUETYPEFILTER = 510;
constexpr UINT CM_TEXTBAR_PRINTERFILTER = 511;

// ---- Alignment bar
constexpr UINT CM_ALIGNBAR_TOPS = 170;
constexpr UINT CM_ALIGNBAR_BOTTOMS = 171;
constexpr UINT CM_ALIGNBAR_VCENTERS = 172;
constexpr UINT CM_ALIGNBAR_LEFTS = 173;
constexpr UINT CM_ALIGNBAR_RIGHTS = 174;
constexpr UINT CM_ALIGNBAR_HCENTERS = 175;
constexpr UINT CM_ALIGNBAR_DISTRIBUTEHORZ = 176;
constexpr UINT CM_ALIGNBAR_DISTRIBUTEVERT = 177;
constexpr UINT CM_ALIGNBAR_FIRST = CM_ALIGNBAR_TOPS;
constexpr UINT CM_ALIGNBAR_LAST = CM_ALIGNBAR_DISTRIBUTEVERT;

// ---- Tools menu and the application's commands
constexpr UINT CM_OPENCOMMANDFILE = 112;  // choose a command file and run it (dialog mode 1)
constexpr UINT CM_LANGUAGE = 118;
constexpr UINT CM_RUNCOMMANDFILE = 119;   // choose a command file (dialog mode 3)
constexpr UINT CM_ALGORITHMS = 130;       // the check-digit algorithm manager
constexpr UINT CM_IMPORT = 131;
constexpr UINT CM_NOACTION = 134;         // accepted, nothing done
constexpr UINT CM_ADVANCEDEXPORT = 147;
constexpr UINT CM_CLEARCACHES = 149;
constexpr UINT CM_LABELCONVERTER = 196;
constexpr UINT CM_DOWNLOADER = 198;       // hidden unless the downloader is registered
constexpr UINT CM_PRINTERFAMILYTOOLS = 490;
constexpr UINT CM_OPENTEMPLATE = 654;
constexpr UINT CM_STOCKMANAGEMENT = 705;
constexpr UINT CM_PRINTONELABEL = 706;
constexpr UINT CM_CUSTOMEXPORT = 744;
constexpr UINT CM_EXTRAVARIANT = 748;     // no action; enabled with an active label
constexpr UINT CM_INSTALLPRINTER = 814;
constexpr UINT CM_UNINSTALLPRINTER = 815;
constexpr UINT CM_RELOADGUISETTINGS = 5000;
// Tools menu items the library adds; the first is the downloader.
constexpr UINT CM_TOOLS_FIRST = 31890;
constexpr UINT CM_TOOLS_LAST = 31898;
constexpr UINT CM_FONTDOWNLOADER = CM_TOOLS_FIRST;
// Reserved commands, accepted without action and left as they are enabled.
constexpr UINT CM_RESERVED_FIRST = 31920;
constexpr UINT CM_RESERVED_LAST = 31935;
// Posted by the main frame to itself once its window exists.
constexpr UINT CM_POSTSTART = 31980;
// Shows or hides the frame's tool bar (the tool bar's own window id).
constexpr UINT CM_TOGGLETOOLBAR = 32041;

// ---- Help menu
constexpr UINT CM_ABOUTITEM = 185;        // the menu item that carries the product name in front
constexpr UINT CM_HELPCONTENTS = 2001;
constexpr UINT CM_HELPINDEX = 2002;
constexpr UINT CM_HELPABOUT = 2009;

// ---- Accelerator-only commands, named after their key
constexpr UINT CM_ACCEL_PAGEUP = 124;
constexpr UINT CM_ACCEL_PAGEDOWN = 125;
constexpr UINT CM_ACCEL_CTRLPAGEUP = 126;
constexpr UINT CM_ACCEL_CTRLPAGEDOWN = 127;
constexpr UINT CM_ACCEL_CTRLH = 813;
constexpr UINT CM_ACCEL_CTRLDELETE = 24326;
constexpr UINT CM_ACCEL_F3 = 24353;

// ---- Commands the frame polls that nothing in the designer carries out
constexpr UINT CM_POLLED_133 = 133;
constexpr UINT CM_POLLED_723 = 723;
constexpr UINT CM_POLLED_724 = 724;
constexpr UINT CM_POLLED_725 = 725;
constexpr UINT CM_POLLED_726 = 726;
constexpr UINT CM_POLLED_727 = 727;
constexpr UINT CM_POLLED_728 = 728;
constexpr UINT CM_POLLED_729 = 729;
constexpr UINT CM_POLLED_730 = 730;
constexpr UINT CM_POLLED_731 = 731;
constexpr UINT CM_POLLED_732 = 732;
constexpr UINT CM_POLLED_733 = 733;
constexpr UINT CM_POLLED_734 = 734;
constexpr UINT CM_POLLED_735 = 735;
constexpr UINT CM_POLLED_736 = 736;
constexpr UINT CM_POLLED_24392 = 24392;

// ---- Commands whose enabler in the frame changes nothing
constexpr UINT CM_NOCHANGE_401 = 401;
constexpr UINT CM_NOCHANGE_405 = 405;
constexpr UINT CM_NOCHANGE_407 = 407;
constexpr UINT CM_NOCHANGE_409 = 409;
constexpr UINT CM_NOCHANGE_410 = 410;
constexpr UINT CM_NOCHANGE_411 = 411;
constexpr UINT CM_NOCHANGE_412 = 412;
constexpr UINT CM_NOCHANGE_429 = 429;
constexpr UINT CM_NOCHANGE_434 = 434;
constexpr UINT CM_NOCHANGE_435 = 435;
constexpr UINT CM_NOCHANGE_436 = 436;
constexpr UINT CM_NOCHANGE_437 = 437;

// ---- Commands of the library that this product hides and does not carry out
constexpr UINT CM_HIDDEN_101 = 101;
constexpr UINT CM_HIDDEN_106 = 106;
constexpr UINT CM_HIDDEN_110 = 110;
constexpr UINT CM_HIDDEN_128 = 128;
constexpr UINT CM_HIDDEN_132 = 132;
constexpr UINT CM_HIDDEN_146 = 146;
constexpr UINT CM_HIDDEN_148 = 148;
constexpr UINT CM_HIDDEN_155 = 155;
constexpr UINT CM_HIDDEN_160 = 160;
constexpr UINT CM_HIDDEN_161 = 161;
constexpr UINT CM_HIDDEN_164 = 164;
constexpr UINT CM_HIDDEN_180 = 180;
constexpr UINT CM_HIDDEN_181 = 181;
constexpr UINT CM_HIDDEN_182 = 182;
constexpr UINT CM_HIDDEN_183 = 183;
constexpr UINT CM_HIDDEN_184 = 184;
constexpr UINT CM_HIDDEN_187 = 187;
constexpr UINT CM_HIDDEN_192 = 192;
constexpr UINT CM_HIDDEN_195 = 195;
constexpr UINT CM_HIDDEN_199 = 199;
constexpr UINT CM_HIDDEN_216 = 216;
constexpr UINT CM_HIDDEN_217 = 217;
constexpr UINT CM_HIDDEN_404 = 404;
constexpr UINT CM_HIDDEN_430 = 430;
constexpr UINT CM_HIDDEN_431 = 431;
constexpr UINT CM_HIDDEN_438 = 438;
constexpr UINT CM_HIDDEN_439 = 439;
constexpr UINT CM_HIDDEN_442 = 442;
constexpr UINT CM_HIDDEN_443 = 443;
constexpr UINT CM_HIDDEN_444 = 444;
constexpr UINT CM_HIDDEN_445 = 445;
constexpr UINT CM_HIDDEN_446 = 446;
constexpr UINT CM_HIDDEN_502 = 502;
constexpr UINT CM_HIDDEN_504 = 504;
constexpr UINT CM_HIDDEN_507 = 507;
constexpr UINT CM_HIDDEN_512 = 512;
constexpr UINT CM_HIDDEN_513 = 513;
constexpr UINT CM_HIDDEN_605 = 605;
constexpr UINT CM_HIDDEN_701 = 701;
constexpr UINT CM_HIDDEN_717 = 717;
constexpr UINT CM_HIDDEN_741 = 741;
constexpr UINT CM_HIDDEN_746 = 746;
constexpr UINT CM_HIDDEN_747 = 747;
constexpr UINT CM_HIDDEN_800 = 800;
constexpr UINT CM_HIDDEN_801 = 801;
constexpr UINT CM_HIDDEN_802 = 802;
constexpr UINT CM_HIDDEN_803 = 803;
constexpr UINT CM_HIDDEN_808 = 808;
constexpr UINT CM_HIDDEN_809 = 809;
constexpr UINT CM_HIDDEN_812 = 812;
constexpr UINT CM_HIDDEN_816 = 816;
constexpr UINT CM_HIDDEN_817 = 817;
constexpr UINT CM_HIDDEN_818 = 818;
constexpr UINT CM_HIDDEN_819 = 819;
constexpr UINT CM_HIDDEN_820 = 820;
constexpr UINT CM_HIDDEN_821 = 821;
constexpr UINT CM_HIDDEN_823 = 823;
constexpr UINT CM_HIDDEN_2010 = 2010;
